"""The Linux program when things go wrong: clipboard tools that hang or fail,
text larger than a pipe holds, and runs killed at any moment, with the
clipboard and the settings folder looked at after each."""

import os
import random
import re
import select
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import WESTERN, LinuxProgramTestCase, alive_with, gone, \
    linux_env, stand_in, xclip_read, xclip_write
from clipboard_wait import clipboard_once_it_holds
from pictures import sizes
from settings_file import entries, value
from snippets import png

MESSAGE = "クリップボードを開くことができません"
HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'


def blocked_reading(pid):
    """Whether the process sleeps in a read of a pipe (its kernel wait
    channel, or else its system call: read on descriptor 0)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            if f.read().rsplit(")", 1)[1].split()[0] != "S":
                return False
        with open(f"/proc/{pid}/wchan") as f:
            if "pipe_read" in f.read():
                return True
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().startswith("0 0x0 ")
    except OSError:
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

    def assertClipboard(self, expected):
        # The tool's background copy may take the selection a moment after
        # the run has ended.
        self.assertEqual(clipboard_once_it_holds(self.xvfb.display, expected),
                         expected)

    def run_tagclip(self, *args, **env):
        return subprocess.run([str(self.exe), *map(str, args)],
                              env=self.env(**env), capture_output=True,
                              timeout=60)

    def stand_in(self, name, script):
        """A clipboard tool of the test's own, first on the PATH."""
        stand_in(self.tools, name, script)

    def link_tool(self, name):
        found = shutil.which(name)
        self.assertIsNotNone(found, name)
        (self.tools / name).symlink_to(found)

    def assert_clipboard_failure(self, r):
        self.assertEqual(r.returncode, 1, r)
        self.assertRegex(r.stdout, rb"^Exception Exception in module tagclip")
        self.assertTrue(r.stdout.endswith(f"\n{MESSAGE}.\n\n".encode()),
                        r.stdout)

    def test_a_tool_that_stays_holds_none_of_the_callers_descriptors(self):
        # xclip stays to serve the text; a descriptor its caller's caller
        # left open (the write end of a pipe a file manager waits on) must
        # not stay open with it.
        self.link_tool("xclip")
        zip_ = self.make("d/a.zip")
        read_end, write_end = os.pipe()
        try:
            proc = subprocess.Popen(
                [str(self.exe), str(zip_)], env=self.env(PATH=str(self.tools)),
                pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            self.assertEqual(proc.wait(60), 0)
            ended, _, _ = select.select([read_end], [], [], 30)
            self.assertTrue(ended, "the pipe is still held open")
            self.assertEqual(os.read(read_end, 1), b"")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def test_the_hand_offs_bound_counts_from_the_whole_text(self):
        # The first tool is started before the files are examined; an
        # examination longer than the hand-off's 5 seconds (a file on a
        # slow network share) still hands the whole text over.
        self.link_tool("xclip")
        zip_ = self.make("d/a.zip")
        xclip_write(self.xvfb.display, b"before")
        r = self.run_tagclip(zip_, PATH=str(self.tools),
                             LD_PRELOAD=os.environ["TAGCLIP_SHIM_LIB"],
                             TAGCLIP_SHIM_SLOW_STAT=f"6000:{zip_}")
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        self.assertEqual(xclip_read(self.xvfb.display),
                         (HREF.format("d", "a.zip", "a.zip", "1") +
                          "\r\n").encode())

    def test_the_test_shim_acts_only_in_the_program_under_test(self):
        # The shim that removes the program's file removes it only below
        # the folder the test names, and no tool the program starts loads
        # the shim or sees its settings.
        seen = self.dir / "seen"
        self.stand_in("xclip", 'echo "[$LD_PRELOAD][$TAGCLIP_SHIM]'
                      f'[$TAGCLIP_SHIM_FOLDER]" > {seen}\ncat > /dev/null\n')
        other = Path(tempfile.mkdtemp(prefix="tagclip-other-"))
        self.addCleanup(shutil.rmtree, other)
        zip_ = self.make("d/a.zip")
        for folder, removed in ((self.dir, True), (other, False)):
            with self.subTest(folder=folder):
                if not self.exe.exists():
                    self.install("bin/tagclip")
                seen.unlink(missing_ok=True)
                r = self.run_tagclip(
                    zip_, PATH=f"{self.tools}:/usr/bin:/bin",
                    LD_PRELOAD=os.environ["TAGCLIP_SHIM_LIB"],
                    TAGCLIP_SHIM="deleted", TAGCLIP_SHIM_FOLDER=str(folder))
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                self.assertEqual(seen.read_text(), "[][][]\n")
                self.assertEqual(self.exe.exists(), not removed)
                self.assertTrue((self.tools / "xclip").exists())

    def test_the_reports_module_name_shows_no_control(self):
        # The program's own name, as its file is named, in the report: what
        # a terminal would act on escaped, the rest byte for byte.
        names = {
            b"tagclip": b"tagclip",
            "tagclip-写真".encode(): "tagclip-写真".encode(),
            b"tag\x1b[2Jclip": b"tag\\x1b[2Jclip",
            b"tag\x9bclip": b"tag\\x9bclip",
            "tag\u009bclip".encode(): b"tag\\u009bclip",
            "tag\u202epilc".encode(): b"tag\\u202epilc",
            "\u2067tagclip\u2069".encode(): b"\\u2067tagclip\\u2069",
        }
        zip_ = self.make("d/a.zip")
        env = self.env()
        del env["DISPLAY"]  # no clipboard to be had: the report
        for name, shown in names.items():
            with self.subTest(name=name):
                exe = os.fsencode(self.dir) + b"/" + name
                shutil.copy(self.exe, exe)
                r = subprocess.run([exe, str(zip_)], env=env,
                                   capture_output=True, timeout=60)
                self.assertEqual(r.returncode, 1, r)
                self.assertRegex(r.stdout, b"^Exception Exception in module " +
                                 re.escape(shown) + b" at [0-9A-F]{8}\\.\n")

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
                   # Deaf to the polite signal: only SIGKILL ends it.
                   "trap '' TERM\necho $$ > {pids}.tmp\nmv {pids}.tmp {pids}\n"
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
                    tool = int(pids.read_text())
                    try:
                        self.assertTrue(gone(tool))
                    finally:
                        # What the tool started, in its process group, is
                        # the test's to stop.
                        try:
                            os.killpg(tool, signal.SIGKILL)
                        except ProcessLookupError:
                            pass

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
                self.assertClipboard(expected.encode())

    def test_without_anonymous_files_a_pipe_carries_the_whole_text(self):
        zip_ = self.make("d/a.zip")
        shim = dict(LD_PRELOAD=os.environ["TAGCLIP_SHIM_LIB"],
                    TAGCLIP_SHIM="nomemfd")
        for template in ("#NAME#", "<" + "x" * 300000 + "#NAME#>"):
            with self.subTest(big=len(template) > 100):
                self.config.mkdir(exist_ok=True)
                (self.config / "tagclip.ini").write_text(
                    f"[href]\nTemplate={template}\n")
                xclip_write(self.xvfb.display, b"before")
                r = self.run_tagclip(zip_, **shim)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertClipboard(
                    template.replace("#NAME#", "a.zip").encode() + b"\r\n")

    def test_a_wayland_that_is_not_there_gives_way_to_x11(self):
        # The real wl-copy, with no compositor behind the name.
        self.link_tool("wl-copy")
        self.link_tool("xclip")
        zip_ = self.make("d/a.zip")
        r = self.run_tagclip(zip_, PATH=str(self.tools),
                             WAYLAND_DISPLAY="wayland-stale",
                             XDG_RUNTIME_DIR=str(self.dir))
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertClipboard(
            (HREF.format("d", "a.zip", "a.zip", "1") + "\r\n").encode())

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
                self.assertClipboard(text)
        self.assertEqual(got.read_bytes(), text)

    def test_a_run_without_a_snippet_stops_its_waiting_tool_unused(self):
        # The first tool is started before the files are examined: the real
        # xclip, and one that has started a process of its own (the run's
        # look at its file waits until it has).
        marker = f"TAGCLIP_TEST_RUN={os.getpid()}.nosnippet"
        unknown = self.make("d/a.unknown-kind")
        started = self.dir / "started"
        tools = {"xclip": lambda: self.link_tool("xclip"),
                 "a tool with a process of its own": lambda: self.stand_in(
                     "xclip", f"sleep 1000 &\ntouch {started}\nwait\n")}
        for tool, put in tools.items():
            (self.tools / "xclip").unlink(missing_ok=True)
            put()
            for args in ([self.dir / "missing.zip"], [unknown]):
                with self.subTest(tool, args=args):
                    started.unlink(missing_ok=True)
                    hold = {} if tool == "xclip" else dict(
                        LD_PRELOAD=os.environ["TAGCLIP_SHIM_LIB"],
                        TAGCLIP_SHIM_HOLD_STAT=f"{args[0]}:{started}")
                    xclip_write(self.xvfb.display, b"before")
                    r = self.run_tagclip(*args, PATH=f"{self.tools}:/usr/bin",
                                         **dict([marker.split("=")]), **hold)
                    self.assertEqual((r.returncode, r.stdout), (0, b""))
                    self.assertEqual(alive_with(marker.encode()), [])
                    self.assertEqual(xclip_read(self.xvfb.display), b"before")

    def test_a_run_killed_before_the_hand_off_never_ends_its_tools_input(self):
        # The run is held before the hand-off by its trace, written into a
        # pipe nobody reads; the tool waiting for the text reads it through
        # a process of its own, which the program's death does not kill: it
        # must never see the end of its input, which would give it an empty
        # text for the whole one.
        zips = [self.make(f"d/{i:04}.zip") for i in range(2000)]
        reader, ended = self.dir / "reader", self.dir / "ended"
        # (A list run in the background reads /dev/null unless told.)
        self.stand_in("xclip", "exec 5<&0\n"
                      f"/bin/sh -c 'echo $$ > {reader}.tmp; "
                      f"mv {reader}.tmp {reader}; exec /bin/cat <&5 >/dev/null'"
                      f" && echo ended > {ended} &\nwait\n")
        trace_read, trace_write = os.pipe()
        try:
            proc = subprocess.Popen(
                [str(self.exe), *map(str, zips)],
                env=self.env(PATH=f"{self.tools}:/usr/bin:/bin",
                             TAGCLIP_TRACE="1"),
                stdout=subprocess.DEVNULL, stderr=trace_write)
            os.close(trace_write)
            trace_write = None
            deadline = time.monotonic() + 20
            while not reader.exists() and time.monotonic() < deadline:
                time.sleep(0.01)
            proc.kill()
            proc.wait(30)
            pid = int(reader.read_text())
            while not blocked_reading(pid) and not ended.exists():
                self.assertLess(time.monotonic(), deadline + 20)
                time.sleep(0.01)
            self.assertFalse(ended.exists())
        finally:
            os.close(trace_read)
            if trace_write is not None:
                os.close(trace_write)
            if reader.exists():
                try:
                    os.killpg(os.getpgid(int(reader.read_text())),
                              signal.SIGKILL)
                except ProcessLookupError:
                    pass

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

    def killed_run(self, rng, span, sig, *args, settled=None):
        """Runs the program on `args` and kills it after a random time within
        `span`; with `settled` (the run's whole text), waits until what the
        run left has settled: none of its tools alive, or its text on the
        clipboard (a tool that had the whole text may take the clipboard a
        moment after the kill)."""
        marker = f"TAGCLIP_TEST_RUN={os.getpid()}.{rng.random()}"
        proc = subprocess.Popen([str(self.exe), *map(str, args)],
                                env=self.env(**dict([marker.split("=")])),
                                stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, span))
        proc.send_signal(sig)
        proc.wait(60)
        if settled is None:
            return
        deadline = time.monotonic() + 20
        while (alive_with(marker.encode()) and
               xclip_read(self.xvfb.display) != settled):
            self.assertLess(time.monotonic(), deadline,
                            "the killed run's tools did not settle")
            time.sleep(0.02)

    def test_a_killed_run_leaves_the_old_clipboard_or_the_whole_text(self):
        zips = [self.make(f"Data/Docs/{i:03}.zip", b"z" * i)
                for i in range(200)]
        expected = "".join(
            HREF.format("Docs", f"{i:03}.zip", f"{i:03}.zip", str(i)) + "\r\n"
            for i in range(200)).encode()
        span = self.typical_run(*zips) * 1.2
        self.assertClipboard(expected)
        rng = random.Random(8)
        outcomes = {}
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP,
                    signal.SIGKILL):
            for n in range(75):
                before = f"before {sig.name} {n}".encode()
                xclip_write(self.xvfb.display, before)
                self.killed_run(rng, span, sig, *zips, settled=expected)
                got = xclip_read(self.xvfb.display)
                self.assertTrue(got in (before, expected),
                                f"{sig.name}, run {n}: {got[:80]!r}")
                outcomes[got == expected] = outcomes.get(got == expected,
                                                         0) + 1
        # Some kills came before the hand-off and some after it.
        self.assertEqual(set(outcomes), {True, False}, outcomes)

    def test_a_later_tool_that_hangs_is_bounded_too(self):
        # The first tool fails; the next one hangs, in a run that goes on
        # (stopped with all it started, within the bound) and in one that is
        # killed (it does not outlive the program).
        zip_ = self.make("d/a.zip")
        pids = self.dir / "pids"
        self.stand_in("wl-copy", "exit 1\n")
        self.stand_in("xclip", f"sleep 1000 &\necho $$ $! > {pids}.tmp\n"
                      f"mv {pids}.tmp {pids}\nwait\n")
        env = self.env(PATH=f"{self.tools}:/usr/bin:/bin",
                       WAYLAND_DISPLAY="wayland-0")
        for sig in (None, signal.SIGKILL, signal.SIGTERM):
            with self.subTest(signal=sig and sig.name):
                pids.unlink(missing_ok=True)
                xclip_write(self.xvfb.display, b"before")
                proc = subprocess.Popen([str(self.exe), str(zip_)], env=env,
                                        stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
                if sig is None:
                    out, _ = proc.communicate(timeout=60)
                    self.assert_clipboard_failure(
                        subprocess.CompletedProcess([], proc.returncode, out))
                    started = pids.read_text().split()
                else:
                    deadline = time.monotonic() + 20
                    while not pids.exists() and time.monotonic() < deadline:
                        time.sleep(0.01)
                    proc.send_signal(sig)
                    proc.communicate(timeout=30)
                    started = pids.read_text().split()[:1]
                try:
                    for pid in started:
                        self.assertTrue(gone(int(pid)))
                finally:
                    # A killed run's tool leaves its sleep behind, in its
                    # process group: the test's to stop.
                    try:
                        os.killpg(int(started[0]), signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                self.assertEqual(xclip_read(self.xvfb.display), b"before")

    def test_tools_get_the_text_and_their_own_streams_whatever_was_closed(self):
        # Some launchers start programs with standard input, output or error
        # closed.
        seen = self.dir / "seen"
        self.stand_in("xclip", "out=$(readlink /proc/$$/fd/1)\n"
                      f"cat > {seen}.text\necho \"$out\" > {seen}.out\n")
        zip_ = self.make("d/a.zip")
        text = (HREF.format("d", "a.zip", "a.zip", "1") + "\r\n").encode()
        for closed in ("<&-", ">&-", "2>&-", "<&- >&- 2>&-"):
            with self.subTest(closed=closed):
                r = subprocess.run(
                    ["/bin/sh", "-c", f'exec "$0" "$@" {closed}',
                     str(self.exe), str(zip_)],
                    env=self.env(PATH=f"{self.tools}:/usr/bin:/bin",
                                 TAGCLIP_TRACE="1"),
                    capture_output=True, timeout=60)
                self.assertEqual(r.returncode, 0, r)
                self.assertEqual((seen.parent / "seen.text").read_bytes(),
                                 text)
                self.assertEqual(
                    (seen.parent / "seen.out").read_text().strip(),
                    "/dev/null")

    def test_exhausted_memory_ends_in_the_report_not_an_abort(self):
        # Over many arguments, at every limit from too little to start with
        # to enough: a snippet for each, or the report with exit code 1.
        pics = [self.make(f"p/{i}.png", png(3, 2)) for i in range(2000)]
        outcomes = set()
        for limit in range(4 << 20, 40 << 20, 1 << 19):
            def limited(limit=limit):
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            xclip_write(self.xvfb.display, b"before")
            r = subprocess.run([str(self.exe), *map(str, pics)],
                               env=self.env(), capture_output=True,
                               timeout=60, preexec_fn=limited)
            with self.subTest(limit=limit):
                # Too little for the system's loader to map the C library
                # with the program: it never started.
                if (r.returncode == 127 and b"error while loading shared "
                        b"libraries" in r.stderr):
                    continue
                self.assertIn(r.returncode, (0, 1), r.stderr[-300:])
                if r.returncode == 1 and r.stdout:
                    self.assertRegex(r.stdout, rb"^Exception ")
                outcomes.add(r.returncode)
        self.assertIn(0, outcomes)

    def test_short_of_memory_the_settings_file_never_gets_what_was_not_converted(
            self):
        # The Japanese help texts are converted to UTF-8 on every run; at
        # every limit from too little to start to enough, the file is
        # absent, as it was, or whole UTF-8 text, and the run ends with its
        # snippet or the report, never an abort.
        zip_ = self.make("d/a.zip", b"abc")
        before = "[href]\nExtention=.zip;\n; 私の設定\n".encode()
        ini = self.config / "tagclip.ini"
        outcomes = set()
        for limit in range(3 << 20, 8 << 20, 20 << 10):
            def limited(limit=limit):
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            for existing in (None, before):
                ini.unlink(missing_ok=True)
                if existing:
                    self.config.mkdir(exist_ok=True)
                    ini.write_bytes(existing)
                r = subprocess.run([str(self.exe), str(zip_)],
                                   env=linux_env(self.xvfb.display,
                                                 "ja_JP.UTF-8",
                                                 XDG_CONFIG_HOME=str(
                                                     self.config)),
                                   capture_output=True, timeout=60,
                                   preexec_fn=limited)
                # The loader could not map the program or its first thread
                # (the program itself never ends with 127): it never started.
                if r.returncode == 127 and not r.stdout:
                    continue
                with self.subTest(limit=limit, existing=bool(existing)):
                    self.assertIn(r.returncode, (0, 1), r.stderr[-300:])
                    if r.returncode == 1 and r.stdout:
                        self.assertRegex(r.stdout, rb"^Exception ")
                    outcomes.add(r.returncode)
                    if ini.exists():
                        data = ini.read_bytes()
                        data.decode("utf-8")  # raises on any CP932 byte
                        if data != existing:
                            self.assertIn("ファイル名".encode(), data)
        self.assertEqual(outcomes, {0, 1})

    def test_few_descriptors_wait_for_one_another(self):
        # More threads than descriptors: a picture waits for one, and is
        # measured.
        pics = [self.make(f"p/{i}.png", png(3, 2)) for i in range(2000)]

        def few():
            resource.setrlimit(resource.RLIMIT_NOFILE, (8, 8))
        r = subprocess.run([str(self.exe), *map(str, pics)], env=self.env(),
                           capture_output=True, timeout=60, preexec_fn=few)
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(sizes(xclip_read(self.xvfb.display)),
                         [(f"p/{i}.png", 3, 2) for i in range(2000)])

    def test_threads_follow_the_processors_and_refused_ones_are_done_without(
            self):
        # Twice as many threads as processors the program may run on, at
        # most 8 (taskset narrows them), none for one file; a thread the
        # system refuses is done without. Each file takes a millisecond, as
        # on a network share, so that every thread is worth its start.
        zips = [self.make(f"d/{i}.zip") for i in range(100)]
        asked = self.dir / "threads"
        cases = [  # (processors, files, refused, threads asked for)
            ("0", zips, False, 0), ("0,1", zips, False, 3),
            ("0-7", zips[:1], False, 0), ("0-7", zips, True, "some"),
        ]
        for processors, files, refused, threads in cases:
            with self.subTest(processors=processors, files=len(files),
                              refused=refused):
                asked.unlink(missing_ok=True)
                env = self.env(LD_PRELOAD=os.environ["TAGCLIP_SHIM_LIB"],
                               TAGCLIP_SHIM_THREADS=str(asked),
                               TAGCLIP_SHIM_SLOW_STAT="1",
                               TAGCLIP_SHIM="nothreads" if refused else "")
                xclip_write(self.xvfb.display, b"before")
                r = subprocess.run(["taskset", "-c", processors, str(self.exe),
                                    *map(str, files)], env=env,
                                   capture_output=True, timeout=60)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                count = (len(asked.read_text().splitlines())
                         if asked.exists() else 0)
                if threads == "some":
                    self.assertGreater(count, 0)
                else:
                    self.assertEqual(count, threads)
                self.assertClipboard("".join(
                    HREF.format("d", f.name, f.name, "1") + "\r\n"
                    for f in files).encode())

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
