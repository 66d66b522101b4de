"""The Linux program when things go wrong: clipboard tools that hang or fail,
text larger than a pipe holds, and runs killed at any moment, with the
clipboard and the settings folder looked at after each."""

import os
import random
import shutil
import signal
import stat
import subprocess
import time
import unittest
from pathlib import Path

from harness import WESTERN, LinuxProgramTestCase, linux_env, xclip_read, \
    xclip_write
from settings_file import entries, value

MESSAGE = "クリップボードを開くことができません"
HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'


def gone(pid):
    """Whether the process ends (a zombie counts as ended); a signal sent to
    it takes a moment to be acted on, so this waits a while."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.02)
    return False


class LinuxFaultTest(LinuxProgramTestCase):
    def setUp(self):
        super().setUp()
        self.config = self.dir / "config"
        self.tools = self.dir / "tools"
        self.tools.mkdir()

    def env(self, **extra):
        return linux_env(self.xvfb.display, WESTERN,
                         XDG_CONFIG_HOME=str(self.config), **extra)

    def run_tagclip(self, *args, **env):
        return subprocess.run([str(self.exe), *map(str, args)],
                              env=self.env(**env), capture_output=True,
                              timeout=60)

    def stand_in(self, name, script):
        """A clipboard tool of the test's own, first on the PATH."""
        tool = self.tools / name
        tool.write_text("#!/bin/sh\n" + script)
        tool.chmod(stat.S_IRWXU)

    def link_tool(self, name):
        found = shutil.which(name)
        self.assertIsNotNone(found, name)
        (self.tools / name).symlink_to(found)

    def assert_clipboard_failure(self, r):
        self.assertEqual(r.returncode, 1, r)
        self.assertRegex(r.stdout, rb"^Exception Exception in module tagclip")
        self.assertTrue(r.stdout.endswith(f"\n{MESSAGE}.\n\n".encode()),
                        r.stdout)

    def test_a_tool_that_never_ends_is_stopped_with_all_it_started(self):
        zip_ = self.make("d/a.zip")
        pids = self.dir / "pids"
        cases = {
            "never reads": "sleep 1000 &\necho $$ $! >> {pids}\nwait\n",
            "reads, then hangs": "cat > /dev/null\nsleep 1000 &\n"
                                 "echo $$ $! >> {pids}\nwait\n",
            "ignores the polite stop": "trap '' TERM\nsleep 1000 &\n"
                                       "echo $$ $! >> {pids}\nwait\n",
        }
        for name, script in cases.items():
            for text in (b"", b"x" * 300000):
                with self.subTest(name, big=bool(text)):
                    pids.unlink(missing_ok=True)
                    self.stand_in("xclip", script.format(pids=pids))
                    if text:  # a template larger than any pipe buffer
                        self.config.mkdir(exist_ok=True)
                        (self.config / "tagclip.ini").write_bytes(
                            b"[href]\nTemplate=" + text + b"\n")
                    xclip_write(self.xvfb.display, b"before")
                    r = self.run_tagclip(zip_, PATH=f"{self.tools}:/usr/bin:/bin")
                    self.assert_clipboard_failure(r)
                    started = pids.read_text().split()
                    self.assertEqual(len(started), 2)
                    for pid in started:
                        self.assertTrue(gone(int(pid)), name)
                    self.assertEqual(xclip_read(self.xvfb.display), b"before")

    def test_a_killed_run_leaves_no_hanging_tool_behind(self):
        zip_ = self.make("d/a.zip")
        pids = self.dir / "pids"
        scripts = ("echo $$ > {pids}.tmp\nmv {pids}.tmp {pids}\n"
                   "sleep 1000\n",
                   "/bin/cat > /dev/null\necho $$ > {pids}.tmp\n"
                   "mv {pids}.tmp {pids}\nsleep 1000\n")
        for script in scripts:
            for sig in (signal.SIGKILL, signal.SIGTERM):
                with self.subTest(script=script, signal=sig.name):
                    pids.unlink(missing_ok=True)
                    self.stand_in("xclip", script.format(pids=pids))
                    proc = subprocess.Popen(
                        [str(self.exe), str(zip_)],
                        env=self.env(PATH=f"{self.tools}:/usr/bin:/bin"),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    deadline = time.monotonic() + 20
                    while not pids.exists() and time.monotonic() < deadline:
                        time.sleep(0.01)
                    proc.send_signal(sig)
                    proc.wait(30)
                    self.assertTrue(pids.exists())
                    self.assertTrue(gone(int(pids.read_text())))

    def test_text_larger_than_a_pipe_holds_arrives_whole(self):
        template = "<" + "x" * 200000 + "#NAME#>"
        self.config.mkdir()
        (self.config / "tagclip.ini").write_text(
            f"[href]\nTemplate={template}\n")
        zips = [self.make(f"d/{i}.zip") for i in range(3)]
        for tool in ("xclip", "xsel"):
            with self.subTest(tool=tool):
                shutil.rmtree(self.tools)
                self.tools.mkdir()
                self.link_tool(tool)
                r = self.run_tagclip(*zips, PATH=str(self.tools))
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                expected = "".join(template.replace("#NAME#", f"{i}.zip") +
                                   "\r\n" for i in range(3))
                self.assertEqual(xclip_read(self.xvfb.display),
                                 expected.encode())

    def test_a_wayland_that_is_not_there_gives_way_to_x11(self):
        # The real wl-copy, with no compositor behind the name.
        self.link_tool("wl-copy")
        self.link_tool("xclip")
        zip_ = self.make("d/a.zip")
        r = self.run_tagclip(zip_, PATH=str(self.tools),
                             WAYLAND_DISPLAY="wayland-stale",
                             XDG_RUNTIME_DIR=str(self.dir))
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(xclip_read(self.xvfb.display),
                         (HREF.format("d", "a.zip", "a.zip", "1") +
                          "\r\n").encode())

    def test_a_tool_that_fails_gives_way_to_the_next(self):
        # Before it reads the text, and after.
        got = self.dir / "got"
        zip_ = self.make("d/a.zip")
        text = (HREF.format("d", "a.zip", "a.zip", "1") + "\r\n").encode()
        self.link_tool("xclip")
        for script in ("exit 1\n", f"/bin/cat > {got}\nexit 1\n"):
            with self.subTest(script=script):
                self.stand_in("wl-copy", script)
                xclip_write(self.xvfb.display, b"before")
                r = self.run_tagclip(zip_, PATH=str(self.tools),
                                     WAYLAND_DISPLAY="wayland-0")
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(xclip_read(self.xvfb.display), text)
        self.assertEqual(got.read_bytes(), text)

    def typical_run(self, *args):
        """How long a whole run takes here, in seconds: the range the kills
        are spread over."""
        times = []
        for _ in range(3):
            start = time.monotonic()
            r = self.run_tagclip(*args)
            times.append(time.monotonic() - start)
            self.assertEqual(r.returncode, 0, r)
        return sorted(times)[1]

    def killed_run(self, rng, span, sig, *args):
        proc = subprocess.Popen([str(self.exe), *map(str, args)],
                                env=self.env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, span))
        proc.send_signal(sig)
        proc.wait(60)

    def test_a_killed_run_leaves_the_old_clipboard_or_the_whole_text(self):
        zips = [self.make(f"Data/Docs/{i:03}.zip", b"z" * i)
                for i in range(200)]
        expected = "".join(
            HREF.format("Docs", f"{i:03}.zip", f"{i:03}.zip", str(i)) + "\r\n"
            for i in range(200)).encode()
        span = self.typical_run(*zips) * 1.2
        self.assertEqual(xclip_read(self.xvfb.display), expected)
        rng = random.Random(8)
        outcomes = {}
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP,
                    signal.SIGKILL):
            for n in range(75):
                before = f"before {sig.name} {n}".encode()
                xclip_write(self.xvfb.display, before)
                self.killed_run(rng, span, sig, *zips)
                got = xclip_read(self.xvfb.display)
                self.assertTrue(got in (before, expected),
                                f"{sig.name}, run {n}: {got[:80]!r}")
                outcomes[got == expected] = outcomes.get(got == expected,
                                                         0) + 1
        # Some kills came before the hand-off and some after it.
        self.assertEqual(set(outcomes), {True, False}, outcomes)

    def test_runs_killed_while_writing_the_settings_leave_no_litter(self):
        ini = self.config / "tagclip.ini"
        self.config.mkdir()
        mine = b"[href]\nExtention=.ZIP;\nTemplate=mine\n"
        ini.write_bytes(mine)
        span = self.typical_run() * 1.2
        rng = random.Random(3)
        for n in range(300):
            ini.write_bytes(mine)  # so that every run rewrites it
            self.killed_run(rng, span, signal.SIGKILL)
            found = entries(ini.read_bytes(), "utf-8")
            self.assertEqual(value(found, "href", "Template"), "mine", n)
            self.assertIn(value(found, "href", "Extention"),
                          (".ZIP;", ".zip;"), n)
        r = self.run_tagclip()
        self.assertEqual(r.returncode, 0)
        self.assertEqual(os.listdir(self.config), ["tagclip.ini"])


if __name__ == "__main__":
    unittest.main()
