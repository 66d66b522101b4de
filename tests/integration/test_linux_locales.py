"""The Linux program's text is UTF-8 whatever the locale's encoding: names
go into the snippet as the bytes they are, the clipboard text is handed over
unconverted, and the settings file is UTF-8 in every locale; lines an older
version wrote in the locale's encoding (EUC-JP) are converted once."""

import os
import unittest

from harness import EUC_JP, JA, LATIN1, LinuxProgramTestCase
from settings_file import HELP, entries, first_run_file
from snippets import HREF, IMG

# UTF-8 locales and others; the program's text is the same in each.
LOCALES = (JA, EUC_JP, LATIN1, "C")

# A template of the user's own with Japanese and western text, and the
# snippet it gives for 写真/子供.jpg of 3 bytes.
TEMPLATE = ('<img alt="写真：#NAME_HTML#（#SIZE_READABLE#）" '
            'src="#DIR1_URL#/#NAME_URL#">é')
SNIPPET = '<img alt="写真：子供.jpg（3 bytes）" src="写真/子供.jpg">é\r\n'


def lines(*pairs):
    """The bytes of lines each given as (text, encoding)."""
    return b"".join((text + "\n").encode(encoding) for text, encoding in pairs)


class LinuxLocalesTest(LinuxProgramTestCase):
    def setUp(self):
        super().setUp()
        self.ini = self.settings_file

    def run_tagclip(self, *args, lang):
        """Runs the program in the test's folder; gives the clipboard."""
        r = self.run_program(*args, lang=lang, cwd=self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        return self.read_clipboard()

    def test_names_go_into_the_snippet_as_their_bytes(self):
        # UTF-8 as every modern disk holds names, and a Latin-1 name.
        self.make("utf8names/子供.jpg")
        self.make("utf8names/b.zip", b"12")
        self.make(os.fsdecode(b"latin1/caf\xe9.jpg"))
        picture = IMG.format("utf8names", "子供.jpg", 0, 0) + "\r\n"
        cases = [
            (["utf8names/子供.jpg"], picture.encode()),
            (["utf8names/子供.jpg", "utf8names/b.zip"],
             (picture + HREF.format("utf8names", "b.zip", "b.zip", "2") +
              "\r\n").encode()),
            ([b"latin1/caf\xe9.jpg"],
             b'<p>\r\n<br><img src="latin1/caf\xe9.jpg" width=0 height=0>'
             b"\r\n"),
        ]
        for lang in LOCALES:
            for args, expected in cases:
                with self.subTest(lang=lang, args=args):
                    self.assertEqual(self.run_tagclip(*args, lang=lang),
                                     expected)

    def test_settings_file_is_the_same_utf8_file_in_every_locale(self):
        self.make("写真/子供.jpg", b"abc")
        self.ini.parent.mkdir()
        self.ini.write_bytes(lines(("; 私の設定", "utf-8"), ("[img]", "utf-8"),
                                   (f"Template={TEMPLATE}", "utf-8")))
        first = None
        # Written under one locale and used under the others, and back.
        for lang in LOCALES + (JA,):
            with self.subTest(lang=lang):
                self.assertEqual(self.run_tagclip("写真/子供.jpg", lang=lang),
                                 SNIPPET.encode())
                data = self.ini.read_bytes()
                if first is None:
                    first = data
                self.assertEqual(data, first)
                found = entries(data, "utf-8")
                names = [(s, k) for s, k, _ in found]
                self.assertEqual(len(names), len(set(names)), found)
                self.assertIn(("img", "Template", TEMPLATE), found)
                for entry in HELP:
                    self.assertIn(entry, found)
                self.assertTrue(data.startswith("; 私の設定\n".encode()))

    def test_an_older_runs_euc_jp_file_is_converted_once(self):
        # What an earlier version wrote under ja_JP.EUC-JP, the user's
        # template and remark included; one remark of the user's in CP932
        # bytes, which are text of neither encoding, stays as it is.
        self.make("写真/子供.jpg", b"abc")
        user = [("; 私の設定", "euc_jp"), ("; ソ表示", "cp932")]
        first = first_run_file("utf-8", "\n").decode().splitlines()
        first[first.index("[img]") + 2] = f"Template={TEMPLATE}"
        self.ini.parent.mkdir()
        self.ini.write_bytes(lines(*user, *[(line, "euc_jp")
                                            for line in first]))
        expected = lines(("; 私の設定", "utf-8"), ("; ソ表示", "cp932"),
                         *[(line, "utf-8") for line in first])
        for lang in (EUC_JP, EUC_JP, JA, "C"):
            with self.subTest(lang=lang):
                self.assertEqual(self.run_tagclip("写真/子供.jpg", lang=lang),
                                 SNIPPET.encode())
                self.assertEqual(self.ini.read_bytes(), expected)

    def test_a_single_byte_locale_converts_no_line(self):
        # In a single-byte encoding every byte string is text: an EUC-JP
        # line read under Latin-1 would turn into other characters for
        # good. Lines that are not UTF-8 stay as they are, and are used.
        self.make("写真/子供.jpg", b"abc")
        remark = "; 写真の設定".encode("euc_jp")
        template = "Template=<img src=\"写真/#NAME#\">".encode("euc_jp")
        self.ini.parent.mkdir()
        self.ini.write_bytes(remark + b"\n[img]\n" + template + b"\n")
        for lang in (LATIN1, "C"):
            with self.subTest(lang=lang):
                self.assertEqual(self.run_tagclip("写真/子供.jpg", lang=lang),
                                 '<img src="'.encode() + "写真".encode("euc_jp")
                                 + b'/' + "子供.jpg".encode() + b'">\r\n')
                data = self.ini.read_bytes()
                self.assertTrue(data.startswith(remark + b"\n"), data[:40])
                self.assertIn(b"\n" + template + b"\n", data)


if __name__ == "__main__":
    unittest.main()
