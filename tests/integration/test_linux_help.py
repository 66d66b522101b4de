"""The Linux program's help and version: a lone "--help", "-h", "/?" or
"--version" that names no file prints them and leaves the settings file and
the clipboard alone; a file of that name is taken as a file, as always. The
version is the project's, and the manual page states it."""

import os
import re
import unittest
from pathlib import Path

from harness import EUC_JP, JA, LATIN1, WESTERN, LinuxProgramTestCase
from settings_file import first_run_file, help_text
from snippets import href

ROOT = Path(__file__).resolve().parents[2]


class LinuxHelpTest(LinuxProgramTestCase):
    def setUp(self):
        super().setUp()
        self.version = os.environ["TAGCLIP_VERSION"]
        self.work = self.dir / "work"
        self.work.mkdir()

    def run_in_work(self, *args, **kw):
        return self.run_program(*args, cwd=self.work, **kw)

    def test_help_and_version_are_printed_and_touch_nothing(self):
        # The help is in the user's language, in the locale's encoding:
        # Japanese in the Japanese locales, English in the others.
        in_lang = {
            JA: help_text(JA, self.version, "tagclip", "\n").encode(),
            EUC_JP: help_text(JA, self.version, "tagclip",
                              "\n").encode("euc-jp"),
            WESTERN: help_text(WESTERN, self.version, "tagclip",
                               "\n").encode(),
            LATIN1: help_text(WESTERN, self.version, "tagclip",
                              "\n").encode("latin-1"),
        }
        version = f"tagclip {self.version}\n".encode()
        for args in (["--help"], ["-h"], ["/?"], ["--version"]):
            for lang, help_ in in_lang.items():
                expected = version if args == ["--version"] else help_
                with self.subTest(args=args, lang=lang):
                    self.write_clipboard(b"before")
                    r = self.run_in_work(*args, lang=lang)
                    self.assertEqual((r.returncode, r.stdout, r.stderr),
                                     (0, expected, b""))
                    self.assertFalse(self.settings_file.parent.exists())
                    self.assertEqual(self.read_clipboard(), b"before")
        # An existing settings file stays as it was, to the byte.
        self.settings_file.parent.mkdir()
        self.settings_file.write_bytes(b"[href]\nExtention=.zip;\n")
        before = self.settings_file.stat()
        r = self.run_in_work("--help")
        self.assertEqual(r.returncode, 0)
        after = self.settings_file.stat()
        self.assertEqual(self.settings_file.read_bytes(),
                         b"[href]\nExtention=.zip;\n")
        self.assertEqual((before.st_ino, before.st_mtime_ns),
                         (after.st_ino, after.st_mtime_ns))

    def test_a_file_of_that_name_or_more_arguments_run_as_always(self):
        # A name without an extension makes no snippet: such a run only
        # writes the settings file, as it always did.
        # Links count as entries, also one that leads nowhere or round in
        # a loop.
        for name, kind in (("--help", "file"), ("-h", "folder"),
                           ("--version", "file"), ("--help", "dangling link"),
                           ("--version", "link loop"),
                           ("-h", "link to a file")):
            with self.subTest(name=name, kind=kind):
                self.settings_file.unlink(missing_ok=True)
                entry = self.work / name
                if entry.is_symlink() or entry.is_file():
                    entry.unlink()
                elif entry.is_dir():
                    entry.rmdir()
                if kind == "folder":
                    entry.mkdir()
                elif kind == "file":
                    entry.write_bytes(b"12")
                elif kind == "dangling link":
                    entry.symlink_to(self.work / "nowhere")
                elif kind == "link loop":
                    entry.symlink_to(entry)
                else:
                    (self.work / "target").write_bytes(b"12")
                    entry.symlink_to(self.work / "target")
                r = self.run_in_work(name)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(self.settings_file.read_bytes(),
                                 first_run_file("utf-8", "\n"))
        (self.work / "a.zip").write_bytes(b"123")
        for option in ("--version", "--help", "-h", "/?"):
            with self.subTest(option=option):
                r = self.run_in_work(option, "a.zip")
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(self.read_clipboard(),
                                 (href("work", "a.zip", 3) + "\r\n").encode())

    def test_the_manual_page_states_the_version(self):
        th = next(line for line in
                  (ROOT / "docs/tagclip.1").read_text().splitlines()
                  if line.startswith(".TH "))
        self.assertRegex(th, rf'^\.TH TAGCLIP 1 "[^"]*" '
                             rf'"tagclip {re.escape(self.version)}" ')
        self.assertEqual(self.run_program("--version").stdout,
                         f"tagclip {self.version}\n".encode())


if __name__ == "__main__":
    unittest.main()
