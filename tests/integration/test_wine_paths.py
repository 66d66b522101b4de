"""Paths as Windows writes them, under Wine, for both Windows programs: a
relative or untidy argument gets the folders of its full path (from a
working folder with CP932 names), long-path forms are no patterns, "/" is a
separator, and trailing dots and blanks are dropped as the system drops
them."""

import shutil
import unittest

from harness import JA, WESTERN, WineProgramTestCase, env_path, windows_path

# Every fact a path gives, in one snippet.
FACTS_TEMPLATE = b"#DIR2#|#DIR1#|#NAME#|#SIZE#"
SETTINGS = (b"[href]\r\nExtention=.zip;\r\nTemplate=" + FACTS_TEMPLATE +
            b"\r\n")


class WinePathsTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        shutil.copy(env_path("TAGCLIP_EXE_W"), self.dir / "bin/tagclipw.exe")
        self.programs = [self.exe, self.dir / "bin/tagclipw.exe"]
        for exe in self.programs:
            exe.with_suffix(".ini").write_bytes(SETTINGS)
        # Drive T: and the share \\srv\shr, both on the test's folder.
        devices = self.wine.prefix / "dosdevices"
        self.drive = devices / "t:"
        self.share = devices / "unc" / "srv" / "shr"
        self.share.parent.mkdir(parents=True, exist_ok=True)
        for link in (self.drive, self.share):
            link.unlink(missing_ok=True)
            link.symlink_to(self.dir)
            self.addCleanup(link.unlink, missing_ok=True)

    def snippets(self, exe, args, cwd, lang=JA):
        r = self.wine.run(exe, args, cwd=cwd, lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        text = self.wine.clipboard(lang=lang)[1]
        return text.split(b"\r\n")[:-1]

    def test_each_argument_gets_the_folders_of_its_full_path(self):
        # ソ is 83 5C in CP932: a second byte that is a backslash.
        self.make("サイト/ソ表/a.zip", b"abc")
        self.make("サイト/ソ表/b.zip", b"abcd")
        self.make("サイト/ソ表/notes.txt")
        inner, outer = self.dir / "サイト/ソ表", self.dir / "サイト"
        full = windows_path(inner / "a.zip")
        facts = "サイト|ソ表|a.zip|3".encode("cp932")
        cases = [
            (inner, "a.zip", facts),
            (inner, ".\\a.zip", facts),
            (inner, "..\\ソ表\\a.zip", facts),
            (inner, "sub\\..\\a.zip", facts),
            (outer, "ソ表\\\\a.zip", facts),
            (outer, "ソ表\\.\\a.zip", facts),
            (outer, "ソ表/a.zip", facts),
            # Absolute, already normal: as before.
            (outer, full, facts),
            # "/" is a separator too.
            (outer, full.replace("\\", "/"), facts),
            # Long-path forms: their "?" makes no pattern.
            (outer, "\\\\?\\T:\\サイト\\ソ表\\a.zip", facts),
            (outer, "\\\\?\\UNC\\srv\\shr\\サイト\\ソ表\\a.zip", facts),
            (outer, "\\\\srv\\shr\\サイト\\a.zip", None),  # missing
            (outer, "\\\\?\\UNC\\srv\\shr\\サイト\\ソ表\\b.zip",
             "サイト|ソ表|b.zip|4".encode("cp932")),
            # Trailing dots and blanks are dropped, as the system drops
            # them: "b.zip." names b.zip, "notes.txt." names notes.txt.
            (inner, "b.zip.", "サイト|ソ表|b.zip|4".encode("cp932")),
            (inner, "b.zip. .", "サイト|ソ表|b.zip|4".encode("cp932")),
            (inner, "notes.txt.", None),
            # Patterns are still skipped.
            (inner, "*.zip", None),
            (inner, "\\\\?\\T:\\サイト\\ソ表\\?.zip", None),
        ]
        for exe in self.programs:
            for cwd in (inner, outer):
                with self.subTest(program=exe.name, cwd=cwd.name):
                    args = [a for c, a, _ in cases if c == cwd]
                    expected = [f for c, _, f in cases if c == cwd and f]
                    self.assertEqual(self.snippets(exe, args, cwd), expected)

    def test_the_same_in_a_western_locale(self):
        self.make("Café/Noël/a.zip", b"abc")
        facts = "Café|Noël|a.zip|3".encode("cp1252")
        inner = self.dir / "Café/Noël"
        args = ["a.zip", "..\\Noël\\.\\a.zip", "a.zip.",
                "\\\\?\\T:\\Café\\Noël\\a.zip"]
        for exe in self.programs:
            with self.subTest(program=exe.name):
                self.assertEqual(
                    self.snippets(exe, args, inner, lang=WESTERN),
                    [facts] * len(args))

    def test_at_the_root_of_a_drive_the_url_forms_give_a_dot(self):
        # "//a.zip" would be a host to a browser; the plain forms stay empty.
        self.make("a.zip", b"abc")
        self.make("sub/b.zip", b"abcd")
        self.exe.with_suffix(".ini").write_bytes(
            b"[href]\r\nExtention=.zip;\r\nTemplate="
            b"#DIR2_URL#/#DIR1_URL#/#NAME_URL#|#DIR2#/#DIR1#/#NAME#\r\n")
        args = ["T:\\a.zip", "T:\\sub\\b.zip"]
        self.assertEqual(self.snippets(self.exe, args, self.dir),
                         [b"././a.zip|//a.zip", b"./sub/b.zip|/sub/b.zip"])


if __name__ == "__main__":
    unittest.main()
