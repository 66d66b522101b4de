"""The Linux program started as its launcher and the file-manager actions
start it, where nobody reads its output: a failure is also told in a desktop
notification, received by a real notification daemon (dunst) on a private
session bus, and a start without files tells what the program is; the report
and exit code stay as always, and a missing or hanging notification service
changes nothing else."""

import configparser
import os
import re
import shlex
import shutil
import subprocess
import time
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

from harness import EUC_JP, JA, WESTERN, LinuxProgramTestCase, \
    NotificationDaemon, SessionBus, alive_with, env_path, gone, linux_env, \
    screenshot, stand_in
from settings_file import WHAT_IT_DOES, first_run_file

ROOT = Path(__file__).resolve().parents[2]
REPORT = re.compile(r"^Exception Exception in module tagclip at [0-9A-F]{8}\.\n"
                    r"クリップボードを開くことができません\.\n\n$")


def exec_line(path):
    """The command line a desktop file or action of data/ starts."""
    if path.suffix == ".xml":
        return ET.parse(path).find("action/command").text
    if path.name == "tagclip" and path.parent.name == "nautilus":
        return path.read_text().splitlines()[-1].removeprefix("exec ")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    for section in entry.sections():
        if "Exec" in entry[section]:
            return entry[section]["Exec"]
    raise AssertionError(f"no Exec line in {path}")


STARTERS = {
    "launcher": ROOT / "data/tagclip.desktop",
    "Dolphin": ROOT / "data/dolphin/tagclip.desktop",
    "Nemo": ROOT / "data/nemo/tagclip.nemo_action",
    "Thunar": ROOT / "data/thunar/tagclip.uca.xml",
    "Nautilus": ROOT / "data/nautilus/tagclip",
}


class LinuxNotifyTest(LinuxProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.daemon = NotificationDaemon(cls.xvfb.display)

    @classmethod
    def tearDownClass(cls):
        cls.daemon.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.version = os.environ["TAGCLIP_VERSION"]
        self.tools = self.dir / "tools"
        self.tools.mkdir()
        # The program as installed, found on the PATH by the Exec lines, and
        # clipboard tools that cannot reach a display: the clipboard cannot
        # be had.
        (self.tools / "tagclip").symlink_to(self.exe)
        for tool in ("xclip", "xsel"):
            self.stand_in(tool, "echo \"Error: Can't open display\" >&2\n"
                                "exit 1\n")
        self.zip = self.make("site/a.zip", b"abc")
        self.seen = len(self.daemon.received())

    def stand_in(self, name, script):
        stand_in(self.tools, name, script)

    def env(self, lang=WESTERN, bus=True, **extra):
        settings = dict(XDG_CONFIG_HOME=str(self.settings_file.parent),
                        PATH=f"{self.tools}:{os.environ['PATH']}")
        env = linux_env(self.xvfb.display, lang, **{**settings, **extra})
        for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                     "TAGCLIP_NOTIFY"):
            env.pop(name, None)
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.daemon.address
        return env

    def start_as(self, starter, files, **env):
        """Runs the program by `starter`'s own command line, its files in
        the place of %F, with no terminal: no input, the output caught."""
        args = shlex.split(exec_line(STARTERS[starter]))
        if "%F" in args:
            at = args.index("%F")
            args[at:at + 1] = map(str, files)
        else:  # the Nautilus script's "$@"
            args = [str(STARTERS[starter]), *map(str, files)]
        return subprocess.run(args, env=self.env(**env),
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=60)

    def new_notifications(self, count=1):
        got = self.daemon.wait_for(self.seen + count)[self.seen:]
        self.seen += len(got)
        return got

    def test_a_failure_is_notified_by_every_starter_and_reported_as_ever(self):
        for starter in STARTERS:
            with self.subTest(starter=starter):
                r = self.start_as(starter, [self.zip])
                self.assertEqual(r.returncode, 1, r)
                self.assertRegex(r.stdout.decode(), REPORT)
                self.assertEqual(r.stderr, b"")
                self.assertEqual(self.new_notifications(), [
                    ("tagclip", "Nothing was copied",
                     "xclip could not take the text: Error: Can't open "
                     "display\n"
                     "xsel could not take the text: Error: Can't open "
                     "display\n"
                     "Check that the desktop session is running, then try "
                     "again.", "dialog-error", "NORMAL")])
        shot = env_path("TAGCLIP_BUILD") / "screenshots/notification.png"
        rows = screenshot(self.xvfb.display, shot)
        # dunst shows a notification of normal urgency on its blue ground
        # (#285577), at the top right, not on the red of a critical one.
        corner = [px for row in rows[:120] for px in row[-300:]]
        self.assertIn((0x28, 0x55, 0x77), corner)
        self.assertFalse([px for px in corner
                          if px[0] > 100 and px[1] < 40 and px[2] < 40])

    def test_a_failure_says_why_and_what_to_do_in_the_users_language(self):
        # Only the tools the Exec line needs: no clipboard tool at all.
        bare = self.dir / "bare"
        bare.mkdir()
        for tool in ("env", "notify-send", "tagclip"):
            (bare / tool).symlink_to(self.tools / tool
                                     if (self.tools / tool).exists()
                                     else shutil.which(tool))
        cases = {
            "a tool that fails": (dict(), {
                WESTERN: "xclip could not take the text: Error: Can't open "
                         "display\n"
                         "xsel could not take the text: Error: Can't open "
                         "display\n"
                         "Check that the desktop session is running, then "
                         "try again.",
                JA: "xclip がテキストを受け取れませんでした: Error: Can't "
                    "open display\n"
                    "xsel がテキストを受け取れませんでした: Error: Can't "
                    "open display\n"
                    "デスクトップのセッションが動いていることを確かめてから、"
                    "もう一度試してください。"}),
            "no clipboard tool installed": (dict(PATH=str(bare)), {
                WESTERN: "No clipboard tool is installed: tagclip needs "
                         "wl-copy on Wayland, xclip or xsel on X11.\n"
                         "Install one (for example: sudo apt install "
                         "wl-clipboard xclip), then try again.",
                JA: "クリップボードを扱うツールがインストールされていません。"
                    "Wayland では wl-copy、X11 では xclip か xsel が必要です。\n"
                    "インストールしてから (たとえば sudo apt install "
                    "wl-clipboard xclip)、もう一度試してください。"}),
            "no display": (dict(DISPLAY=""), {
                WESTERN: "There is no display to connect to (neither "
                         "WAYLAND_DISPLAY nor DISPLAY is set).\n"
                         "Run tagclip from within a desktop session.",
                JA: "接続できるディスプレイがありません (WAYLAND_DISPLAY も "
                    "DISPLAY も設定されていません)。\n"
                    "デスクトップのセッションの中から実行してください。"}),
        }
        titles = {WESTERN: "Nothing was copied", JA: "コピーされませんでした"}
        for case, (env, bodies) in cases.items():
            for lang in (WESTERN, JA):
                with self.subTest(case, lang=lang):
                    r = self.start_as("launcher", [self.zip], lang=lang, **env)
                    self.assertEqual(r.returncode, 1, r)
                    self.assertRegex(r.stdout.decode(), REPORT)
                    self.assertEqual(self.new_notifications(), [
                        ("tagclip", titles[lang], bodies[lang],
                         "dialog-error", "NORMAL")])

    def test_files_that_make_nothing_are_told_with_the_reasons(self):
        jpeg = self.make("site/b.jpeg", b"x")
        webp = self.make("site/a.webp", b"x")
        other = self.make("site/c.JPEG", b"x")
        folder = self.dir / "site" / "pictures"
        folder.mkdir()
        missing = self.dir / "site" / "gone.png"
        files = [jpeg, webp, folder, missing, other]
        # The extensions as the settings file lists them, a kind of the
        # user's own among them.
        self.settings_file.parent.mkdir(parents=True, exist_ok=True)
        self.settings_file.write_text("[docs]\nExtention=.pdf;.odt;\n")
        self.start_as("launcher", [folder])
        self.new_notifications()
        # The kinds that come with the program first, as they are looked
        # up, then the user's.
        lists = {}
        section = None
        for line in self.settings_file.read_text().splitlines():
            if line.startswith("["):
                section = line.strip("[]")
            elif line.startswith("Extention="):
                lists[section] = line.removeprefix("Extention=")
        order = ["href", "img", "video"] + [k for k in lists if k not in
                                            ("href", "img", "video")]
        known = " ".join(ext for kind in order
                         for ext in lists[kind].split(";") if ext)
        self.assertTrue(known.endswith(".pdf .odt"), known)
        path = self.settings_file
        bodies = {
            WESTERN: "None of the 5 files given made a snippet; the clipboard "
                     "is as it was.\n"
                     "No kind lists their extension: 3 (.jpeg .webp)\n"
                     "Not found: 1\n"
                     "Folders: 1\n"
                     f"Extensions in the settings: {known}\n"
                     "To take such files, add their extension to a kind's "
                     f"Extention in the settings file: {path}",
            JA: "渡された 5 個のファイルからは何も作られず、クリップボードは"
                "そのままです。\n"
                "拡張子がどの種類にも登録されていないもの: 3 個 (.jpeg .webp)\n"
                "見つからないもの: 1 個\n"
                "フォルダ: 1 個\n"
                f"設定にある拡張子: {known}\n"
                "受け付けるには、設定ファイルの Extention にその拡張子を書き"
                f"足してください: {path}",
        }
        titles = {WESTERN: "Nothing was copied", JA: "コピーされませんでした"}
        for lang in (WESTERN, JA):
            with self.subTest(lang=lang):
                r = self.start_as("launcher", files, lang=lang)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (0, b"", b""))
                self.assertEqual(self.new_notifications(), [
                    ("tagclip", titles[lang], bodies[lang], "tagclip",
                     "NORMAL")])
        with self.subTest("one file"):
            r = self.start_as("launcher", [missing])
            self.assertEqual(r.returncode, 0)
            self.assertEqual([n[2] for n in self.new_notifications()], [
                "The file given made no snippet; the clipboard is as it "
                "was.\nNot found: 1"])
        with self.subTest("from a terminal"):
            r = subprocess.run([str(self.exe), *map(str, files)],
                               env=self.env(), capture_output=True,
                               timeout=60)
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (0, b"", b""))
            # The next notification that arrives is the one of a later run.
            self.start_as("launcher", [missing])
            self.assertEqual([n[2] for n in self.new_notifications()], [
                "The file given made no snippet; the clipboard is as it "
                "was.\nNot found: 1"])

    def test_a_run_from_a_terminal_notifies_nothing(self):
        r = subprocess.run([str(self.exe), str(self.zip)], env=self.env(),
                           capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stdout.decode(), REPORT)
        # The next notification that arrives is the one of a later run.
        self.start_as("launcher", [self.zip])
        got = self.new_notifications()
        self.assertEqual([n[1] for n in got], ["Nothing was copied"])
        self.assertEqual(self.daemon.wait_for(self.seen)[self.seen:], [])

    def test_no_notification_service_changes_nothing_else(self):
        # A notify-send that never answers is stopped, with all it started.
        pids = self.dir / "pids"
        hanging = self.dir / "hanging"
        hanging.mkdir()
        stand_in(hanging, "notify-send",
                 f"sleep 1000 &\necho $$ $! > {pids}\nwait\n")
        no_client = self.dir / "no-client"
        no_client.mkdir()
        for tool in ("env", "sh", "xclip", "xsel", "tagclip"):
            (no_client / tool).symlink_to(
                self.tools / tool if (self.tools / tool).exists()
                else Path("/bin") / tool)
        other_bus = SessionBus()
        self.addCleanup(other_bus.close)
        empty_bus = other_bus.address
        cases = {
            "no session bus": dict(bus=False),
            "a bus without the service":
                dict(bus=False, DBUS_SESSION_BUS_ADDRESS=empty_bus),
            "no notify-send": dict(PATH=str(no_client)),
            "a notify-send that hangs":
                dict(PATH=f"{hanging}:{self.tools}:{os.environ['PATH']}"),
        }
        # Without a session bus the client would start one of its own
        # through dbus-launch, which would stay: a stand-in that tells it
        # ran and leaves a process behind, as a bus does.
        launched = self.dir / "launched"
        self.stand_in("dbus-launch", f"touch {launched}\nsleep 1000 &\n")
        for case, env in cases.items():
            with self.subTest(case):
                launched.unlink(missing_ok=True)
                marker = f"TAGCLIP_TEST_RUN={os.getpid()}.{len(case)}"
                start = time.monotonic()
                r = self.start_as("launcher", [self.zip],
                                  **dict([marker.split("=")]), **env)
                # The client is given 3 seconds: the run ends well inside
                # 10 (loosely, on a busy machine).
                self.assertLess(time.monotonic() - start, 8)
                self.assertEqual(r.returncode, 1)
                self.assertRegex(r.stdout.decode(), REPORT)
                self.assertEqual(r.stderr, b"")
                deadline = time.monotonic() + 10
                while alive_with(marker.encode()):
                    self.assertLess(time.monotonic(), deadline,
                                    "a process of the run stayed")
                    time.sleep(0.05)
                self.assertFalse(launched.exists(), "a bus was started")
        for pid in map(int, pids.read_text().split()):
            self.assertTrue(gone(pid), pid)
        self.assertEqual(self.daemon.wait_for(self.seen)[self.seen:], [])

    def test_the_client_is_looked_for_only_in_absolute_folders_of_path(self):
        # A stand-in notify-send in the working folder, where an empty or
        # relative entry would find it, must never run; nor is a folder of
        # that name taken for the client.
        work = self.dir / "work"
        (work / "bin").mkdir(parents=True)
        ran = self.dir / "ran"
        for folder in (work, work / "bin"):
            stand_in(folder, "notify-send", f'echo "$0" >> {ran}\n')
        (self.dir / "folders" / "notify-send").mkdir(parents=True)
        rest = f"{self.tools}:/usr/bin:/bin"
        empty = ('tagclip: notification: notify-send: PATH entry "" passed '
                 "over: empty: the working folder's")
        cases = {
            f":{rest}": empty,
            f"{self.tools}::/usr/bin:/bin": empty,
            f"bin:{rest}": 'tagclip: notification: notify-send: PATH entry '
                           '"bin" passed over: relative: the working '
                           "folder's",
            f"{self.dir}/folders:{rest}":
                "tagclip: notification: notify-send: PATH entry "
                f'"{self.dir}/folders/notify-send" passed over: a folder',
        }
        for path, skipped in cases.items():
            with self.subTest(PATH=path):
                r = subprocess.run(
                    ["env", "TAGCLIP_NOTIFY=1", str(self.exe), str(self.zip)],
                    cwd=work, env=self.env(PATH=path, TAGCLIP_TRACE="1"),
                    stdin=subprocess.DEVNULL, capture_output=True,
                    timeout=60)
                self.assertEqual(r.returncode, 1, r)
                self.assertRegex(r.stdout.decode(), REPORT)
                self.assertIn(skipped, r.stderr.decode().splitlines())
                # The failure is told by the client found on PATH.
                self.assertEqual(len(self.new_notifications()), 1)
                self.assertFalse(ran.exists())

    def test_the_launcher_without_files_tells_what_it_is(self):
        # In the user's language; printed in the locale's encoding, notified
        # in UTF-8, which D-Bus carries.
        for lang, language, encoding in ((JA, JA, "utf-8"),
                                         (EUC_JP, JA, "euc-jp"),
                                         (WESTERN, WESTERN, "utf-8")):
            with self.subTest(lang=lang):
                self.settings_file.unlink(missing_ok=True)
                r = self.start_as("launcher", [], lang=lang)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                body = ("tagclip " + self.version + "\n"
                        + WHAT_IT_DOES[language] + "\n" + {
                            JA: "使うときは、このプログラムのアイコン (ショート"
                                "カットやランチャーでもかまいません) にファイルを"
                                "ドロップします。\n"
                                f"設定ファイル: {self.settings_file}",
                            WESTERN: "To use it, drop files on its icon: the "
                                     "program itself, a shortcut or a "
                                     "launcher.\n"
                                     f"Settings file: {self.settings_file}",
                        }[language])
                self.assertEqual(self.new_notifications(),
                                 [("tagclip", "tagclip", body, "tagclip",
                                   "NORMAL")])
                self.assertEqual(r.stdout, (body + "\n").encode(encoding))
                # The settings file is made as by any run without files.
                self.assertEqual(self.settings_file.read_bytes(),
                                 first_run_file("utf-8", "\n"))

    def test_the_notification_holds_any_path_as_text(self):
        # The body is markup: "&" and "<" come as entities; bytes that are
        # not UTF-8 as U+FFFD, which D-Bus can carry.
        config = self.dir / "R&D <x>" / b"caf\xe9".decode("utf-8",
                                                          "surrogateescape")
        r = subprocess.run(
            ["env", "TAGCLIP_NOTIFY=1", str(self.exe)],
            env=self.env(XDG_CONFIG_HOME=str(config)),
            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r)
        body = self.new_notifications()[0][2]
        self.assertTrue(body.endswith(
            f"/R&amp;D &lt;x&gt;/caf\ufffd/tagclip.ini"), body)


if __name__ == "__main__":
    unittest.main()
