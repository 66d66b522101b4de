"""The Windows program under Wine's profile functions writes back only what
differs from what the file holds, so that what the ANSI profile functions
cannot carry stays as the user wrote it: files in UTF-8 or UTF-16 with a
byte-order mark, values in quotes, values longer than one write takes; a
UTF-16 file's every character reaches the snippet."""

import unittest

from harness import JA, WESTERN, WineProgramTestCase, windows_path

CRLF = b"\r\n"
# The ANSI code page of each locale, as Wine's profile functions read a file
# without a byte-order mark.
ANSI = {JA: "cp932", WESTERN: "cp1252"}


def ansi_text(data, lang):
    """`data` read in the locale's ANSI code page; the five bytes that code
    page 1252 leaves undefined stand for the same code points, as in the
    system's own conversion."""
    if ANSI[lang] == "cp932":
        return data.decode("cp932")
    return "".join(bytes([b]).decode("cp1252") if b not in
                   (0x81, 0x8D, 0x8F, 0x90, 0x9D) else chr(b) for b in data)


def with_template(text, template):
    """`text` (a settings file as the program made it) with the href
    template replaced."""
    lines = text.split("\r\n")
    start = lines.index("[href]")
    at = next(i for i in range(start, len(lines))
              if lines[i].startswith("Template="))
    lines[at] = "Template=" + template
    return "\r\n".join(lines)


class WineSettingsKeptTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        self.ini = self.exe.parent / "tagclip.ini"
        self.zip = self.make("d/a.zip", b"abc")

    def run_tagclip(self, *args, lang):
        r = self.wine.run(self.exe, [windows_path(a) for a in args],
                          lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)

    def made_file(self, lang):
        """The settings file a first run makes in `lang`, its bytes as
        Latin-1 text, to be edited in ASCII."""
        self.ini.unlink(missing_ok=True)
        self.run_tagclip(lang=lang)
        return self.ini.read_bytes().decode("latin-1")

    def assert_runs_keep(self, data, lang, snippet=None):
        """Two runs, one without files and one with, leave `data` as it is;
        the second puts `snippet` on the clipboard when given."""
        self.ini.write_bytes(data)
        self.run_tagclip(lang=lang)
        self.assertEqual(self.ini.read_bytes(), data)
        self.run_tagclip(self.zip, lang=lang)
        self.assertEqual(self.ini.read_bytes(), data)
        text = self.wine.clipboard(lang=lang)[1]
        if snippet is not None:
            self.assertEqual(text, snippet)
        return text

    def test_unicode_files_keep_what_the_ansi_code_page_cannot_hold(self):
        template = '<a alt="é😀" href="#NAME#">'
        for lang in (JA, WESTERN):
            made = ansi_text(self.made_file(lang).encode("latin-1"), lang)
            text = (with_template(made, template) +
                    "[mine]\r\nnote=日本語の説明 é😀\r\n")
            for encoding in ("utf-8-sig", "utf-16"):
                with self.subTest(lang=lang, encoding=encoding):
                    got = self.assert_runs_keep(text.encode(encoding), lang)
                    # The snippet is the template as the ANSI read gives it.
                    self.assertTrue(got.startswith(b'<a alt="'), got)
                    self.assertTrue(got.endswith(b'" href="a.zip">' + CRLF),
                                    got)

    def test_a_utf16_file_gives_every_character_and_keeps_it(self):
        # Notepad's "Unicode" (and "Unicode big endian"): characters no ANSI
        # code page holds, and Japanese in a western one, reach the snippet
        # exactly and stay in the file, which the run completes in UTF-16.
        template = '<a title="🌸 日本語 é ¥" href="#NAME#">'
        start = ("[href]\r\nTemplate=" + template + "\r\n"
                 "[mine]\r\nnote=写真 😀\r\n")
        for lang in (JA, WESTERN):
            for encoding, bom in (("utf-16-le", b"\xff\xfe"),
                                  ("utf-16-be", b"\xfe\xff")):
                with self.subTest(lang=lang, encoding=encoding):
                    self.ini.write_bytes(bom + start.encode(encoding))
                    self.run_tagclip(self.zip, lang=lang)
                    _, _, unicode, _ = self.wine.clipboard_blocks(lang=lang)
                    self.assertEqual(
                        unicode, '<a title="🌸 日本語 é ¥" href="a.zip">\r\n')
                    data = self.ini.read_bytes()
                    self.assertTrue(data.startswith(bom), data[:8])
                    text = data[2:].decode(encoding)
                    lines = text.split("\r\n")
                    self.assertIn("Template=" + template, lines)
                    self.assertIn("note=写真 😀", lines)
                    self.assertIn("[tag_help]", lines)
                    # A second run finds nothing to change.
                    self.run_tagclip(self.zip, lang=lang)
                    self.assertEqual(self.ini.read_bytes(), data)

    def test_a_value_in_quotes_reads_the_same_on_every_run(self):
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                data = with_template(self.made_file(lang),
                                     '"  #NAME#  "').encode("latin-1")
                self.assert_runs_keep(data, lang, b"  a.zip  " + CRLF)
                self.run_tagclip(self.zip, lang=lang)
                self.assertEqual(self.wine.clipboard(lang=lang)[1],
                                 b"  a.zip  " + CRLF)

    def test_a_value_longer_than_one_write_takes_stays_whole(self):
        long_template = "<" + "x" * 70000 + "#NAME#>"
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                data = with_template(self.made_file(lang),
                                     long_template).encode("latin-1")
                self.assert_runs_keep(
                    data, lang, ("<" + "x" * 70000 + "a.zip>").encode() + CRLF)

    def test_changed_and_missing_entries_are_still_written(self):
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                made = self.made_file(lang)
                edited = made.replace("Extention=.zip;.lzh;",
                                      "Extention=.ZIP;").replace(
                                          "#NAME#=", "#NAME#=edited", 1)
                edited = edited.replace(
                    "\r\n".join(edited.split("\r\n")[4:6]) + "\r\n", "", 1)
                self.ini.write_bytes(edited.encode("latin-1"))
                self.run_tagclip(lang=lang)
                expected = made.replace("Extention=.zip;.lzh;",
                                        "Extention=.zip;")
                self.assertEqual(self.ini.read_bytes().decode("latin-1"),
                                 expected)


if __name__ == "__main__":
    unittest.main()
