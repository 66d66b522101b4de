"""The Linux program on a private X display: snippets on the clipboard, the
tools it hands them to, skipped arguments and the failure without a
clipboard."""

import os
import shutil
import stat
import subprocess
import unittest
from pathlib import Path

from harness import (JA, WESTERN, LinuxProgramTestCase, linux_env, xclip_read,
                     xclip_write)

HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'
MESSAGE = "クリップボードを開くことができません"


class LinuxDriverTest(LinuxProgramTestCase):
    def setUp(self):
        super().setUp()
        # Settings of each test's own, where the program looks for them.
        self.config = self.dir / "config"

    def run_tagclip(self, *args, lang=WESTERN, display=None, **env):
        env = linux_env(self.xvfb.display if display is None else display,
                        lang, XDG_CONFIG_HOME=str(self.config), **env)
        if display == "":
            del env["DISPLAY"]
        # Pipes on purpose: a clipboard server left behind must not hold
        # them open, or this would not return.
        return subprocess.run([str(self.exe), *map(str, args)], env=env,
                              capture_output=True, timeout=30)

    def clipboard(self):
        return xclip_read(self.xvfb.display)

    def test_snippets_in_argument_order_skipping_what_is_not_a_known_file(self):
        zip_ = self.make("Data/Docs/report.zip", b"z" * 1234)
        png = self.make("Pics/photo.png", b"not a picture")
        self.make("Data/notes.txt")
        os.mkfifo(self.dir / "pipe.zip")
        r = self.run_tagclip(zip_, self.dir / "missing.zip", self.dir / "Data",
                             self.dir / "pipe.zip", self.dir / "Data/notes.txt",
                             png, zip_)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        snippet = HREF.format("Docs", "report.zip", "report.zip", "1,234")
        img = '<p>\r\n<br><img src="Pics/photo.png" width=0 height=0>'
        self.assertEqual(self.clipboard(),
                         f"{snippet}\r\n{img}\r\n{snippet}\r\n".encode())

    def test_a_run_without_snippets_leaves_the_clipboard_alone(self):
        xclip_write(self.xvfb.display, b"before")
        for args in ([], [self.dir / "nothing.zip", self.dir]):
            with self.subTest(args=args):
                r = self.run_tagclip(*args)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(self.clipboard(), b"before")

    def test_names_in_utf8_and_placeholders_in_names(self):
        path = self.make("表ソ/#SIZE#写真.zip", b"12")
        r = self.run_tagclip(path, lang=JA)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(
            self.clipboard().decode(),
            HREF.format("表ソ", "#SIZE#写真.zip", "#SIZE#写真.zip", "2") +
            "\r\n")

    def test_sizes_past_4_gib_are_written_whole(self):
        path = self.make_sparse("d/huge.zip", 5 * 1024 ** 3)
        self.assertEqual(self.run_tagclip(path).returncode, 0)
        self.assertEqual(self.clipboard().decode(),
                         HREF.format("d", "huge.zip", "huge.zip",
                                     "5,368,709,120") + "\r\n")

    def test_size_text_follows_the_locale(self):
        path = self.make("d/big.zip", b"\0" * 1234567)
        # fr_FR groups with U+202F NARROW NO-BREAK SPACE, three bytes.
        for lang, size in ((WESTERN, "1,234,567"), ("de_DE.UTF-8", "1.234.567"),
                           ("fr_FR.UTF-8", "1\u202f234\u202f567"),
                           ("C", "1234567")):
            with self.subTest(lang=lang):
                self.assertEqual(self.run_tagclip(path, lang=lang).returncode, 0)
                self.assertEqual(self.clipboard().decode(),
                                 HREF.format("d", "big.zip", "big.zip", size) +
                                 "\r\n")

    def test_unreadable_and_old_files_get_their_snippet(self):
        old = self.make("d/old.zip", b"12345")
        os.utime(old, (0, 0))
        locked = self.make("d/locked.zip", b"123")
        locked.chmod(0)
        r = self.run_tagclip(old, locked)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.clipboard().decode(),
                         HREF.format("d", "old.zip", "old.zip", "5") + "\r\n" +
                         HREF.format("d", "locked.zip", "locked.zip", "3") +
                         "\r\n")

    def tool_folder(self, *tools):
        """A PATH with only the named clipboard tools on it."""
        folder = self.dir / "tools"
        folder.mkdir(exist_ok=True)
        for tool in tools:
            found = shutil.which(tool)
            self.assertIsNotNone(found, tool)
            (folder / tool).symlink_to(found)
        return str(folder)

    def test_xsel_serves_when_xclip_is_missing(self):
        path = self.make("d/a.zip")
        r = self.run_tagclip(path, PATH=self.tool_folder("xsel"))
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.clipboard().decode(),
                         HREF.format("d", "a.zip", "a.zip", "1") + "\r\n")

    def test_wayland_goes_through_wl_copy(self):
        # A stand-in wl-copy that keeps what it is given.
        got = self.dir / "wl-copy.got"
        tools = Path(self.tool_folder())
        (tools / "wl-copy").write_text(
            f'#!/bin/sh\necho "$@" > "{got}.args"\ncat > "{got}"\n')
        (tools / "wl-copy").chmod(stat.S_IRWXU)
        path = self.make("d/a.zip")
        r = self.run_tagclip(path, display="", WAYLAND_DISPLAY="wayland-0",
                             PATH=f"{tools}:/usr/bin:/bin")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(got.read_bytes().decode(),
                         HREF.format("d", "a.zip", "a.zip", "1") + "\r\n")
        self.assertIn("text/plain", (tools.parent / "wl-copy.got.args")
                      .read_text())

    def test_no_clipboard_to_be_had_is_reported(self):
        path = self.make("d/a.zip")
        xclip_write(self.xvfb.display, b"before")
        cases = {
            "no display": dict(display=""),
            "display that does not answer": dict(display=":9999"),
            "no clipboard tool": dict(PATH=self.tool_folder()),
        }
        for name, env in cases.items():
            for lang in (JA, WESTERN):
                with self.subTest(name, lang=lang):
                    r = self.run_tagclip(path, lang=lang, **env)
                    self.assertEqual(r.returncode, 1)
                    self.assertRegex(
                        r.stdout,
                        rb"^Exception Exception in module tagclip at"
                        rb" [0-9A-F]{8}\.\n")
                    self.assertTrue(r.stdout.endswith(
                        f"\n{MESSAGE}.\n\n".encode()), r.stdout)
        self.assertEqual(self.clipboard(), b"before")


if __name__ == "__main__":
    unittest.main()
