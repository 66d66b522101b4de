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

from harness import JA, WESTERN, LinuxProgramTestCase, NotificationDaemon, \
    SessionBus, alive_with, env_path, gone, linux_env, screenshot, stand_in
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
            self.stand_in(tool, "echo 'Error: Can't open display' >&2\n"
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
                    ("tagclip", "tagclip", r.stdout.decode().rstrip("\n"),
                     "dialog-error", "CRITICAL")])
        shot = env_path("TAGCLIP_BUILD") / "screenshots/notification.png"
        rows = screenshot(self.xvfb.display, shot)
        # dunst shows a critical notification on a dark red ground, at the
        # top right.
        red = [px for row in rows[:120] for px in row[-300:]
               if px[0] > 100 and px[1] < 40 and px[2] < 40]
        self.assertTrue(red)

    def test_a_run_from_a_terminal_notifies_nothing(self):
        r = subprocess.run([str(self.exe), str(self.zip)], env=self.env(),
                           capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stdout.decode(), REPORT)
        # The next notification that arrives is the one of a later run.
        r = self.start_as("launcher", [self.zip])
        got = self.new_notifications()
        self.assertEqual([n[2] for n in got], [r.stdout.decode().rstrip()])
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
        # (dbus-launch), which would stay.
        self.assertIsNotNone(shutil.which("dbus-launch"))
        for case, env in cases.items():
            with self.subTest(case):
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
                self.assertEqual([n[2] for n in self.new_notifications()],
                                 [r.stdout.decode().rstrip("\n")])
                self.assertFalse(ran.exists())

    def test_the_launcher_without_files_tells_what_it_is(self):
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.settings_file.unlink(missing_ok=True)
                r = self.start_as("launcher", [], lang=lang)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                body = ("tagclip " + self.version + "\n"
                        + WHAT_IT_DOES[JA] + "\n"
                        "ファイルをここにドロップして使います。\n"
                        f"設定ファイル: {self.settings_file}")
                self.assertEqual(self.new_notifications(),
                                 [("tagclip", "tagclip", body, "tagclip",
                                   "NORMAL")])
                self.assertEqual(r.stdout.decode(), body + "\n")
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
