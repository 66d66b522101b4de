"""The Linux program on a private X display: snippets on the clipboard, the
tools it hands them to, skipped arguments and the failure without a
clipboard."""

import os
import shutil
import stat
import subprocess
import unittest
from pathlib import Path

from harness import EUC_JP, JA, LATIN1, WESTERN, LinuxProgramTestCase, linux_env
from snippets import HREF, SnippetBehaviours

MESSAGE = "クリップボードを開くことができません"


class LinuxDriverTest(SnippetBehaviours, LinuxProgramTestCase):
    # fr_FR groups with U+202F NARROW NO-BREAK SPACE, three bytes; in
    # ISO-8859-1 with U+00A0 NO-BREAK SPACE, the byte 0xA0 in that
    # encoding, and the clipboard still gets UTF-8.
    size_texts = ((WESTERN, "1,234,567"), ("de_DE.UTF-8", "1.234.567"),
                  ("fr_FR.UTF-8", "1\u202f234\u202f567"), ("C", "1234567"),
                  (LATIN1, "1\u00a0234\u00a0567"), (EUC_JP, "1,234,567"))

    def skipped_specials(self):
        os.mkfifo(self.dir / "pipe.zip")
        return [self.dir / "pipe.zip"]

    def setUp(self):
        super().setUp()
        # Settings of each test's own, where the program looks for them.
        self.config = self.dir / "config"

    def run_tagclip(self, *args, lang=WESTERN, display=None, **env):
        env = linux_env(self.xvfb.display if display is None else display,
                        lang, XDG_CONFIG_HOME=str(self.config), **env)
        if display == "":
            del env["DISPLAY"]
        self.mark_clipboard()
        # Pipes on purpose: a clipboard server left behind must not hold
        # them open, or this would not return.
        return subprocess.run([str(self.exe), *map(str, args)], env=env,
                              capture_output=True, timeout=30)

    def clipboard(self):
        return self.read_clipboard()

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
        self.assertEqual(self.clipboard(),
                         (HREF.format("d", "a.zip", "a.zip", "1") +
                          "\r\n").encode())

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
        self.write_clipboard(b"before")
        cases = {
            "no display": dict(display=""),
            "display that does not answer": dict(display=":9999"),
            "no clipboard tool": dict(PATH=self.tool_folder()),
        }
        for name, env in cases.items():
            # The message is UTF-8 in every locale, as the program's text.
            for lang in (JA, WESTERN, EUC_JP):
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
