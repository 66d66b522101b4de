"""The Windows program under Wine: snippets on the clipboard, skipped
arguments, the command-line rule, double-byte paths, the size text and the
failure when the clipboard is held."""

import os
import unittest

from harness import JA, WESTERN, WineProgramTestCase, windows_path

CRLF = b"\r\n"
HREF = b'<p><a target="download" href="%s/%s">%s(%sbytes)</a>'
IMG = b'<p>\r\n<br><img src="%s/%s" width=%s height=%s>'
# "クリップボードを開くことができません" in CP932.
CLIPBOARD_MESSAGE = "クリップボードを開くことができません".encode("cp932")


def href(dir1, name, size):
    return HREF % (dir1, name, name, size)


class WineDriverTest(WineProgramTestCase):
    def run_tagclip(self, *args, lang=JA, cwd=None):
        return self.wine.run(self.exe, args, lang=lang, cwd=cwd)

    def assert_clipboard(self, expected, lang=JA):
        _, text = self.wine.clipboard(lang=lang)
        self.assertEqual(text, expected)

    def test_snippets_in_argument_order_skipping_what_is_not_a_known_file(self):
        zip_ = self.make("Data/Docs/report.zip", b"z" * 1234)
        png = self.make("Pics/photo.png", b"not really a picture")
        self.make("Data/Docs/notes.txt")
        r = self.run_tagclip(windows_path(zip_),
                             windows_path(self.dir / "missing.zip"),
                             windows_path(self.dir / "Data"),
                             windows_path(self.dir / "Data/Docs/notes.txt"),
                             windows_path(png), windows_path(zip_))
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        snippet = href(b"Docs", b"report.zip", b"1,234")
        self.assert_clipboard(snippet + CRLF +
                              IMG % (b"Pics", b"photo.png", b"0", b"0") +
                              CRLF + snippet + CRLF)
        # The same in a western locale.
        r = self.run_tagclip(windows_path(zip_), windows_path(png),
                             lang=WESTERN)
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assert_clipboard(snippet + CRLF +
                              IMG % (b"Pics", b"photo.png", b"0", b"0") + CRLF,
                              lang=WESTERN)

    def test_a_run_without_snippets_leaves_the_clipboard_alone(self):
        self.wine.put_text(b"before")
        self.make("a.txt")
        for args in ([], [windows_path(self.dir / "a.txt"),
                          windows_path(self.dir / "nothing.zip")]):
            with self.subTest(args=args):
                r = self.run_tagclip(*args)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assert_clipboard(b"before")

    def test_a_picture_on_the_clipboard_is_replaced_by_the_text(self):
        self.wine.put_picture()
        formats, _ = self.wine.clipboard()
        self.assertIn(8, formats)  # CF_DIB
        zip_ = self.make("d/a.zip")
        self.assertEqual(self.run_tagclip(windows_path(zip_)).returncode, 0)
        formats, text = self.wine.clipboard()
        self.assertEqual(text, href(b"d", b"a.zip", b"1") + CRLF)
        for picture_format in (2, 8, 17):  # CF_BITMAP, CF_DIB, CF_DIBV5
            self.assertNotIn(picture_format, formats)

    def test_held_clipboard_is_reported_and_left_unchanged(self):
        zip_ = self.make("d/a.zip")
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.wine.put_text(b"before", lang=lang)
                with self.wine.hold_clipboard(lang=lang):
                    r = self.run_tagclip(windows_path(zip_), lang=lang)
                self.assertEqual(r.returncode, 1)
                head, _, tail = r.stdout.partition(b".\r\n")
                self.assertRegex(head.decode("ascii"),
                                 r"^Exception Exception in module tagclip\.exe"
                                 r" at [0-9A-F]{8}$")
                self.assertEqual(tail, CLIPBOARD_MESSAGE + b".\r\n\r\n")
                self.assert_clipboard(b"before", lang=lang)

    def test_double_byte_paths_whose_second_bytes_are_backslashes(self):
        # ソ is 83 5C and 表 is 95 5C in CP932.
        path = self.make("ソ表/表.zip")
        r = self.run_tagclip(windows_path(path))
        self.assertEqual(r.returncode, 0)
        self.assert_clipboard(href("ソ表".encode("cp932"),
                                   "表.zip".encode("cp932"), b"1") + CRLF)

    def test_sizes_past_4_gib_are_written_whole(self):
        path = self.make_sparse("d/huge.zip", 5 * 1024 ** 3)
        self.assertEqual(self.run_tagclip(windows_path(path)).returncode, 0)
        self.assert_clipboard(href(b"d", b"huge.zip", b"5,368,709,120") + CRLF)

    def test_size_text_follows_the_locale(self):
        path = self.make("d/big.zip", b"\0" * 1234567)
        for lang, size in ((JA, b"1,234,567"), (WESTERN, b"1,234,567"),
                           ("de_DE.UTF-8", b"1.234.567")):
            with self.subTest(lang=lang):
                self.assertEqual(
                    self.run_tagclip(windows_path(path), lang=lang).returncode,
                    0)
                self.assert_clipboard(href(b"d", b"big.zip", size) + CRLF,
                                      lang=lang)

    def test_files_of_every_age_and_access_are_taken_with_their_real_size(self):
        old = self.make("d/old.zip", b"12345")
        os.utime(old, (0, 0))  # 1970, before the MS-DOS epoch
        locked = self.make("d/readonly.zip", b"123")
        locked.chmod(0o444)
        held = self.make("d/held.zip", b"1234")
        with self.wine.lock_file(held):
            r = self.run_tagclip(windows_path(old), windows_path(locked),
                                 windows_path(held),
                                 windows_path(self.dir / "d" / "*.zip"),
                                 windows_path(self.dir / "d" / "old.zi?"))
        self.assertEqual(r.returncode, 0)
        self.assert_clipboard(href(b"d", b"old.zip", b"5") + CRLF +
                              href(b"d", b"readonly.zip", b"3") + CRLF +
                              href(b"d", b"held.zip", b"4") + CRLF)

    def test_placeholders_in_names_are_shown_as_they_are(self):
        path = self.make("#DIR2#/#SIZE##name#.zip")
        self.assertEqual(self.run_tagclip(windows_path(path)).returncode, 0)
        self.assert_clipboard(href(b"#DIR2#", b"#SIZE##name#.zip", b"1") +
                              CRLF)

    def test_relative_paths_are_taken_from_the_current_folder(self):
        self.make("sub/report.zip", b"abc")
        r = self.run_tagclip("report.zip", "sub\\report.zip",
                             cwd=self.dir / "sub")
        self.assertEqual(r.returncode, 0)
        # The second names sub\sub\report.zip, which is missing; the folder
        # names come from the full path.
        self.assert_clipboard(href(b"sub", b"report.zip", b"3") + CRLF)

    def test_command_line_rule(self):
        self.make("d/a b.zip")
        self.make("d/ab cd.zip")
        d = windows_path(self.dir / "d").encode()
        exe = windows_path(self.exe).encode()
        cases = [
            # A quoted path with blanks is one argument, without the quotes.
            (b'"%s\\a b.zip"' % d, [b"a b.zip"]),
            # Quoted and unquoted stretches that touch join up.
            (b'%s\\a"b c"d.zip' % d, [b"ab cd.zip"]),
            # A quoted stretch may end in a backslash, which stays.
            (b'"%s\\"ab" cd.zip"' % d, [b"ab cd.zip"]),
            # A pair of quotes where an argument would begin adds none, nor
            # does a lone quote at the end.
            (b'"" "%s\\a b.zip" "" "' % d, [b"a b.zip"]),
        ]
        for tail, names in cases:
            with self.subTest(tail=tail):
                r = self.wine.run_command_line(b'"%s" %s' % (exe, tail))
                self.assertEqual(r.returncode, 0, r)
                self.assert_clipboard(b"".join(href(b"d", n, b"1") + CRLF
                                               for n in names))


if __name__ == "__main__":
    unittest.main()
