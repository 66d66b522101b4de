"""The Windows program with system calls failing under Wine: the clipboard
calls, the picture reads and the settings writes, each refused in turn by
the program's own system-call table (the fault runner)."""

import os
import shutil
import unittest

from harness import JA, WESTERN, WineProgramTestCase, env_path, windows_path
from pictures import copy_fixtures

CRLF = b"\r\n"
# "クリップボードを開くことができません" in CP932.
CLIPBOARD_MESSAGE = "クリップボードを開くことができません".encode("cp932")
ACCESS_DENIED, NOT_ENOUGH_MEMORY, SHARING_VIOLATION, DISK_FULL = 5, 8, 32, 112
HREF = b'<p><a target="download" href="d/a.zip">a.zip(3bytes)</a>'


class WineFaultTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        # The fault runner is the program with its system-call table
        # overridden; under the program's name it keeps its settings file.
        shutil.copy(env_path("TAGCLIP_FAULT_RUNNER"), self.exe)
        self.zip = self.make("d/a.zip", b"abc")

    def run_faulty(self, fault, *args, lang=JA):
        return self.wine.run(self.exe, [windows_path(a) for a in args],
                             lang=lang, env={"TAGCLIP_FAULT": fault})

    def clipboard_text(self, lang=JA):
        return self.wine.clipboard(lang=lang)[1]

    def test_threads_follow_the_processors_and_a_refused_one_is_done_without(
            self):
        # Two threads at most for the files, one where the process may run
        # on one processor only (Wine takes the process's processors from
        # the affinity it is started with); a thread the system refuses
        # leaves the work to the others.
        zips = [self.make(f"d/{i:02}.zip", b"abc") for i in range(40)]
        expected = b"".join(b'<p><a target="download" href="d/%02d.zip">'
                            b'%02d.zip(3bytes)</a>\r\n' % (i, i)
                            for i in range(40))
        allowed = os.sched_getaffinity(0)
        self.assertGreaterEqual(len(allowed), 2)
        first, second = sorted(allowed)[:2]
        cases = [  # (processors, fault, CreateThread calls)
            ({first}, "", 0),
            ({first, second}, "", 1),
            (allowed, "", 1),
            (allowed, "CreateThread:1:%d" % NOT_ENOUGH_MEMORY, 1),
        ]
        for processors, fault, calls in cases:
            with self.subTest(processors=len(processors), fault=fault):
                self.wine.put_text(b"before")
                os.sched_setaffinity(0, processors)
                try:
                    r = self.wine.run(
                        self.exe, [windows_path(z) for z in zips],
                        env={"TAGCLIP_FAULT": fault,
                             "TAGCLIP_FAULT_CALLS": "CreateThread"})
                finally:
                    os.sched_setaffinity(0, allowed)
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                self.assertEqual(r.stderr.splitlines()[-1],
                                 b"CreateThread: %d calls" % calls)
                self.assertEqual(self.clipboard_text(), expected)

    def test_a_clipboard_that_fails_is_reported_and_keeps_its_text(self):
        report = b"Exception Exception in module tagclip.exe at "
        oom = (b"Exception EOutOfMemory in module tagclip.exe at 00000000."
               b"\r\nOut of memory.\r\n\r\n")
        cases = [
            ("OpenClipboard:0:%d" % ACCESS_DENIED, report),
            ("EmptyClipboard:1:%d" % ACCESS_DENIED, report),
            ("GlobalAlloc:1:%d" % NOT_ENOUGH_MEMORY, oom),
            ("GlobalLock:1:%d" % NOT_ENOUGH_MEMORY, oom),
        ]
        for lang in (JA, WESTERN):
            for fault, expected in cases:
                with self.subTest(fault=fault, lang=lang):
                    self.wine.put_text(b"before", lang=lang)
                    r = self.run_faulty(fault, self.zip, lang=lang)
                    self.assertEqual(r.returncode, 1)
                    if expected is oom:
                        self.assertEqual(r.stdout, oom)
                    else:
                        self.assertTrue(r.stdout.startswith(report), r.stdout)
                        self.assertTrue(r.stdout.endswith(
                            b".\r\n" + CLIPBOARD_MESSAGE + b".\r\n\r\n"))
                    self.assertEqual(self.clipboard_text(lang), b"before")

    def test_a_refused_hand_over_is_reported(self):
        # Once emptied, the clipboard's old text is gone either way.
        r = self.run_faulty("SetClipboardData:1:%d" % ACCESS_DENIED, self.zip)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stdout.endswith(CLIPBOARD_MESSAGE + b".\r\n\r\n"))

    def test_a_picture_that_cannot_be_opened_or_read_gets_0_and_0(self):
        (png,) = copy_fixtures(self.dir / "Pics", ["png-rgb.png"])
        # The first read of a run is the settings file's (made by the run
        # before), looked at for UTF-8 text; the picture's read comes next.
        for fault in ("CreateFileA:0:%d" % SHARING_VIOLATION,
                      "ReadFile:2:%d" % ACCESS_DENIED, ""):
            with self.subTest(fault=fault):
                r = self.run_faulty(fault, png, self.zip)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                size = b"45 height=27" if not fault else b"0 height=0"
                self.assertEqual(
                    self.clipboard_text(),
                    b'<p>\r\n<br><img src="Pics/png-rgb.png" width=' + size +
                    b">" + CRLF + HREF + CRLF)

    def test_a_refused_settings_write_ends_the_writing_and_the_run_goes_on(self):
        ini = self.exe.parent / "tagclip.ini"
        mine = (b"[href]\r\nExtention=.zip;\r\nTemplate=mine #NAME#\r\n")
        for nth, kept in ((1, True), (3, False)):
            with self.subTest(nth=nth):
                ini.write_bytes(mine)
                r = self.run_faulty(
                    "WritePrivateProfileStringA:%d:%d" % (nth, DISK_FULL),
                    self.zip)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(self.clipboard_text(), b"mine a.zip" + CRLF)
                text = ini.read_bytes()
                if kept:
                    self.assertEqual(text, mine)
                else:
                    # The entries the file holds already are not written;
                    # the two missing ones before the refused write were,
                    # the help sections after it were not.
                    self.assertTrue(text.startswith(mine), text)
                    self.assertIn(b"[img]\r\nExtention=", text)
                    self.assertIn(b"\r\nTemplate=<p>", text)
                    self.assertNotIn(b"[help]", text)


if __name__ == "__main__":
    unittest.main()
