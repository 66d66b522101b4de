"""The Windows programs under Wine with names beyond the ANSI code page:
every file is the very file the name says (never a look-alike namesake),
its snippet exact in CF_UNICODETEXT and without look-alikes in CF_TEXT, the
URL forms percent-encoded where the code page lacks a character; the
program's own folder beyond the code page or beyond 260 characters; names
as the disk holds them (long names for short ones, the disk's case); the
locale stamped on the text, and the last lead byte of each CP932 range."""

import os
import unicodedata
import unittest
import urllib.parse

from harness import JA, WESTERN, WineProgramTestCase, windows_path
from pictures import FIXTURES
from settings_file import ENGLISH_HELP, HELP, entries

CRLF = "\r\n"
CF_TEXT, CF_UNICODETEXT, CF_LOCALE = 1, 13, 16
ANSI = {JA: "cp932", WESTERN: "cp1252"}
# What code page 932 lacks of the names below (Python's cp932 codec takes
# some of these as look-alikes, which Windows without best fit does not);
# Python's cp1252 codec says what that code page holds.
CP932_LACKS = set("¥éëüÜ—−〜😀한글简\u3099다운로드")
# Held by code page 932 as Windows maps it, where Python's codec differs.
CP932_BYTES = {"＂": b"\xfa\x57"}
# The image kind for .png and .jpg, the link kind for .zip, with the plain
# and the URL forms.
TEMPLATE = ("#DIR1#/#NAME# <#DIR1_URL#/#NAME_URL#> #SIZE# #WIDTH#x#HEIGHT#")
SETTINGS = ("[href]\r\nExtention=.zip;\r\nTemplate=" + TEMPLATE +
            "\r\n[img]\r\nExtention=.png;.jpg;\r\nTemplate=" + TEMPLATE +
            "\r\n").encode("ascii")
# The pictures and their sizes; a look-alike namesake gets another one.
PNG, PNG_SIZE = "png-rgb.png", (45, 27)
OTHER_PNG, OTHER_PNG_SIZE = "png-palette.png", (21, 13)
JPEG, JPEG_SIZE = "jpeg-baseline.jpg", (48, 32)
OTHER_JPEG, OTHER_JPEG_SIZE = "jpeg-progressive.jpg", (37, 23)


def held(char, code_page):
    """Whether the ANSI code page holds `char` exactly."""
    if ord(char) < 0x80:
        return True
    if code_page == "cp1252":
        try:
            char.encode("cp1252")
            return True
        except UnicodeEncodeError:
            return False
    return char not in CP932_LACKS


def ansi(text, code_page):
    """`text` as the system converts it without best fit: "?" for each
    UTF-16 unit of a character the code page lacks."""
    out = b""
    for char in text:
        if not held(char, code_page):
            out += b"?" * (2 if ord(char) > 0xFFFF else 1)
        elif code_page == "cp932" and char in CP932_BYTES:
            out += CP932_BYTES[char]
        else:
            out += char.encode(code_page)
    return out


def url(name, code_page):
    """The URL form: the ASCII bytes that break a URL and every character
    the code page lacks (none for a run in the code page alone) as %XX of
    its UTF-8 bytes."""
    out = ""
    for char in name:
        if ord(char) < 0x80:
            out += (urllib.parse.quote(char, safe="") if char in
                    " \"#%&':<>?\\`" else char)
        elif code_page is None or held(char, code_page):
            out += char
        else:
            out += "".join("%%%02X" % b for b in char.encode("utf-8"))
    return out


class WineNamesTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        (self.exe.parent / "tagclip.ini").write_bytes(SETTINGS)

    def picture(self, relative, fixture, padding):
        """A copy of `fixture` at `relative`, `padding` bytes longer, so that
        its size tells it apart."""
        path = self.dir / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes((FIXTURES / fixture).read_bytes() + bytes(padding))
        return path

    def snippet(self, path, size, code_page):
        data = path.stat().st_size
        return (f"{path.parent.name}/{path.name} "
                f"<{url(path.parent.name, code_page)}/"
                f"{url(path.name, code_page)}> "
                f"{data:,} {size[0]}x{size[1]}")

    def test_every_name_is_its_own_file_in_both_formats(self):
        decomposed = unicodedata.normalize("NFD", "がぞう.png")
        # (folder/name, fixture, size); the look-alike each would become in
        # a best-fit conversion lies beside it with another picture.
        files = [
            ("画像/価格¥500.png", PNG, PNG_SIZE),
            ("画像/café.png", PNG, PNG_SIZE),
            ("画像/Zoë.jpg", JPEG, JPEG_SIZE),
            ("画像/ｐｈｏｔｏ.png", PNG, PNG_SIZE),
            ("画像/a＂ b.png", PNG, PNG_SIZE),
            ("画像/😀.png", PNG, PNG_SIZE),
            ("画像/한글.png", PNG, PNG_SIZE),
            ("画像/简体字.png", PNG, PNG_SIZE),
            ("画像/10〜12月.png", PNG, PNG_SIZE),
            ("画像/A—B.png", PNG, PNG_SIZE),
            ("画像/A−B.png", PNG, PNG_SIZE),
            ("画像/" + decomposed, PNG, PNG_SIZE),
            ("😀 写真/Über.png", PNG, PNG_SIZE),
            ("다운로드/a.zip", None, (0, 0)),
            # Beyond 260 characters, in a folder beyond the code page.
            ("/".join(["ｌｏｎｇ" * 12] * 6) + "/ü.png", PNG, PNG_SIZE),
            ("/".join(["long" * 15] * 6) + "/plain.png", PNG, PNG_SIZE),
        ]
        namesakes = [
            ("画像/価格/500.png", OTHER_PNG), ("画像/cafe.png", OTHER_PNG),
            ("画像/Zoe.jpg", OTHER_JPEG), ("画像/photo.png", OTHER_PNG),
            ("画像/a", OTHER_PNG), ("画像/A-B.png", OTHER_PNG),
        ]
        for i, (relative, fixture) in enumerate(namesakes):
            self.picture(relative, fixture, 100 + i)
        paths = []
        for i, (relative, fixture, _) in enumerate(files):
            if fixture:
                paths.append(self.picture(relative, fixture, 1000 + i))
            else:
                paths.append(self.make(relative, b"z" * (2000 + i)))
        self.assertGreater(len(windows_path(paths[-1])), 260)
        self.assertGreater(len(windows_path(paths[-2])), 260)
        for lang in (JA, WESTERN):
            code_page = ANSI[lang]
            with self.subTest(lang=lang):
                r = self.wine.run(self.exe, [windows_path(p) for p in paths],
                                  lang=lang)
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                formats, text, unicode, _ = self.wine.clipboard_blocks(
                    lang=lang)
                expected = "".join(
                    self.snippet(path, size, code_page) + CRLF
                    for path, (_, _, size) in zip(paths, files))
                self.assertEqual(unicode, expected)
                self.assertEqual(text, ansi(expected, code_page))
                self.assertEqual(formats[:3],
                                 [CF_TEXT, CF_UNICODETEXT, CF_LOCALE])

    def short_path(self, path):
        """The short (8.3) form of `path`, as the system makes it."""
        line_file = self.wine.work / "short.txt"
        line_file.write_bytes(("\ufeff" + windows_path(path)).encode(
            "utf-16-le"))
        r = self.wine.run(self.wine.probe,
                          ["short-path", windows_path(line_file)])
        self.assertEqual(r.returncode, 0, r)
        return bytes.fromhex(r.stdout.decode().split()[1]).decode(
            "utf-16-le")

    def test_names_are_taken_as_the_disk_holds_them(self):
        # (the file, how it is typed): the short form of the name and both
        # folders, or another letter case; the snippet has the long names
        # in the disk's case, Unicode and ANSI names alike.
        unicode_png = self.picture("My Photos 😀/Holiday 😀.png", PNG, 1)
        ansi_png = self.picture("写真 2024/Holiday Snapshot.png", PNG, 2)
        cased = self.picture("Case Dir/x.png", PNG, 3)
        zip_ = self.make("Archive Folder/long archive name.zip", b"z" * 7)
        cases = [
            (unicode_png, self.short_path(unicode_png)),
            (ansi_png, self.short_path(ansi_png)),
            (zip_, self.short_path(zip_)),
            (cased, windows_path(cased).upper()),
            (cased, windows_path(self.dir) + "\\case dir\\X.Png"),
        ]
        for _, typed in cases[:3]:
            self.assertIn("~", typed)
        for lang in (JA, WESTERN):
            code_page = ANSI[lang]
            for path, typed in cases:
                with self.subTest(lang=lang, typed=typed):
                    r = self.wine.run(self.exe, [typed], lang=lang)
                    self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                    _, text, unicode, _ = self.wine.clipboard_blocks(
                        lang=lang)
                    size = (0, 0) if path == zip_ else PNG_SIZE
                    expected = self.snippet(path, size, code_page) + CRLF
                    self.assertEqual(unicode, expected)
                    self.assertEqual(text, ansi(expected, code_page))
            # All in one run, each folder named in several ways: every name
            # as the disk holds it still.
            with self.subTest(lang=lang, typed="all in one run"):
                r = self.wine.run(self.exe, [typed for _, typed in cases],
                                  lang=lang)
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                _, text, unicode, _ = self.wine.clipboard_blocks(lang=lang)
                expected = "".join(
                    self.snippet(path, (0, 0) if path == zip_ else PNG_SIZE,
                                 code_page) + CRLF for path, _ in cases)
                self.assertEqual(unicode, expected)
                self.assertEqual(text, ansi(expected, code_page))

    def test_a_name_no_text_can_carry_is_told_why_and_never_another_file(self):
        # A lone surrogate (U+D800) is in no Unicode text: its name is
        # skipped with the reason in the trace, and the file named with
        # U+FFFD in its place is not taken for it.
        self.make("d/a\ufffd.zip")
        kept = self.make("d/b.zip")
        line = '"%s" "%s\\a\ud800.zip" "%s"' % (
            windows_path(self.exe), windows_path(self.dir / "d"),
            windows_path(kept))
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                r = self.wine.run_command_line(line, lang=lang,
                                               env={"TAGCLIP_TRACE": "1"})
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                self.assertRegex(r.stderr, rb'\\a\?+\.zip": skipped: missing '
                                 rb"\(error 1113: ")
                self.assertIn(b'b.zip": taken as href', r.stderr)
                _, _, unicode, _ = self.wine.clipboard_blocks(lang=lang)
                self.assertEqual(unicode, "d/b.zip <d/b.zip> 1 0x0\r\n")

    def test_a_run_that_fits_the_code_page_keeps_its_bytes(self):
        # ソ 83 5C, 表 95 5C; the Unicode text is the conversion of the ANSI.
        for lang, relative in ((JA, "ソ表/表 ソ.zip"), (WESTERN, "Ü/café.zip")):
            with self.subTest(lang=lang):
                path = self.make(relative, b"12345")
                r = self.wine.run(self.exe, [windows_path(path)], lang=lang)
                self.assertEqual(r.returncode, 0, r)
                _, text, unicode, _ = self.wine.clipboard_blocks(lang=lang)
                folder, name = relative.split("/")
                self.assertEqual(
                    text, (f"{folder}/{name} <{folder}/{url(name, None)}> "
                           "5 0x0\r\n").encode(ANSI[lang]))
                self.assertEqual(unicode, text.decode(ANSI[lang]))

    def test_a_relative_name_in_a_folder_beyond_the_code_page(self):
        # The name fits the code page, the working folder it is taken from
        # does not: the folders of the snippet are those of the full path,
        # exact in the Unicode text.
        for lang, folder in ((WESTERN, "写真"), (JA, "café")):
            with self.subTest(lang=lang):
                work = self.dir / lang / folder
                self.make(f"{lang}/{folder}/a.zip", b"12345")
                r = self.wine.run(self.exe, ["a.zip"], lang=lang, cwd=work)
                self.assertEqual(r.returncode, 0, r)
                _, text, unicode, _ = self.wine.clipboard_blocks(lang=lang)
                self.assertEqual(
                    unicode, f"{folder}/a.zip <{url(folder, ANSI[lang])}/"
                    "a.zip> 5 0x0\r\n")
                self.assertEqual(text, ansi(unicode, ANSI[lang]))

    def test_a_utf8_settings_file_is_read_and_kept_in_utf8(self):
        ini = self.exe.parent / "tagclip.ini"
        mine = ("[img]\r\nExtention=.png;\r\nTemplate=<img src=\"#DIR1#/#NAME#\""
                " alt=\"写真：#NAME_HTML#（#SIZE_READABLE#）\" title=\"é😀\">"
                "\r\n; a remark of mine: é😀\r\n[mine]\r\nnote=日本語 é😀\r\n")
        # In code page 932 the argument fits it (ソ and 表 end in a 5C
        # byte) and is taken into the settings' UTF-8.
        png = self.picture("ソ表/a&b.png", PNG,
                           1234 - (FIXTURES / PNG).stat().st_size)
        snippet = ('<img src="ソ表/a&b.png" alt="写真：a&amp;b.png（1.2 KB）" '
                   'title="é😀">\r\n')
        for lang in (JA, WESTERN):
            for bom in (b"", b"\xef\xbb\xbf"):
                with self.subTest(lang=lang, bom=bom):
                    original = bom + mine.encode("utf-8")
                    ini.write_bytes(original)
                    runs = [[], [png], [png]]
                    for i, args in enumerate(runs):
                        r = self.wine.run(self.exe,
                                          [windows_path(a) for a in args],
                                          lang=lang)
                        self.assertEqual((r.returncode, r.stdout), (0, b""))
                        if i == 0:
                            after_first = ini.read_bytes()
                    self.assertEqual(ini.read_bytes(), after_first)
                    # The user's lines stay byte for byte; what was missing
                    # follows them in UTF-8, the help in the locale's
                    # language.
                    self.assertTrue(after_first.startswith(original))
                    found = entries(after_first[len(bom):], "utf-8")
                    for entry in HELP if lang == JA else ENGLISH_HELP:
                        self.assertIn(entry, found)
                    self.assertIn(("href", "Extention", ".zip;.lzh;"), found)
                    _, text, unicode, _ = self.wine.clipboard_blocks(
                        lang=lang)
                    self.assertEqual(unicode, snippet)
                    self.assertEqual(text, ansi(snippet, ANSI[lang]))

    def test_the_program_in_a_folder_beyond_the_code_page(self):
        # "Café ツール" is beyond code page 932 (é) and 1252 (ツール); a
        # folder of over 260 characters is beyond the ANSI functions.
        long_folder = "/".join(["tools" * 12] * 5)
        for lang, relative in ((JA, "Café ツール/tagclip.exe"),
                               (WESTERN, "Café ツール/tagclip.exe"),
                               (JA, long_folder + "/tagclip.exe")):
            with self.subTest(lang=lang, folder=relative[:20]):
                exe = self.install(relative)
                ini = exe.with_suffix(".ini")
                # A template in the ANSI code page, used as the ANSI text it
                # is.
                template = "写真 #NAME#" if lang == JA else "café #NAME#"
                ini.write_bytes(("[href]\r\nTemplate=" + template +
                                 "\r\n").encode(ANSI[lang]))
                zip_ = self.make("d/a.zip")
                r = self.wine.run(exe, [windows_path(zip_)], lang=lang)
                if relative.startswith(long_folder) and \
                        os.environ["TAGCLIP_BITS"] == "64":
                    # Wine's 64-bit launcher finds no program there (as
                    # Windows starts none without long paths enabled); the
                    # 32-bit build runs the same program code from there.
                    self.assertIn(b"ShellExecuteEx", r.stdout)
                    continue
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                _, text, unicode, _ = self.wine.clipboard_blocks(lang=lang)
                self.assertEqual(unicode, template.replace("#NAME#", "a.zip")
                                 + CRLF)
                self.assertEqual(text, unicode.encode(ANSI[lang]))
                written = ini.read_bytes().decode(ANSI[lang])
                self.assertIn("[href]\r\nTemplate=" + template +
                              "\r\nExtention=.zip;.lzh;\r\n", written)
                self.assertIn("[tag_help]\r\n#NAME#=", written)
                self.assertEqual(sorted(p.name for p in exe.parent.iterdir()),
                                 ["tagclip.exe", "tagclip.ini"])

    def test_the_locale_of_the_ansi_code_page_is_stamped(self):
        # The user's locale (LANG) is western, the ANSI code page (LC_CTYPE)
        # Japanese: the text is CP932, so its locale is Japan's, 0x0411, not
        # the user's 0x0409 (which Wine would give a lone CF_TEXT).
        path = self.make("ソ/a.zip", b"1")
        env = {"LC_CTYPE": JA}
        r = self.wine.run(self.exe, [windows_path(path)], lang=WESTERN,
                          env=env)
        self.assertEqual(r.returncode, 0, r)
        probe = self.wine.run(self.wine.probe, ["read"], lang=WESTERN,
                              env=env)
        lines = dict(line.split(" ", 1) for line in
                     probe.stdout.decode("ascii").splitlines())
        self.assertEqual(bytes.fromhex(lines["text"]),
                         "ソ/a.zip <ソ/a.zip> 1 0x0\r\n".encode("cp932"))
        self.assertEqual(int(lines["locale"], 16), 0x0411)

    def test_the_last_lead_byte_of_each_cp932_range(self):
        # 歃 is 9F 5C (a backslash second byte), 髜 FC 40 (an "@" second
        # byte, which before "2x" would mark a picture of twice the
        # density).
        (self.exe.parent / "tagclip.ini").write_bytes(
            b"[href]\r\nExtention=.zip;\r\nTemplate=#DIR1#/#NAME#\r\n"
            b"[img]\r\nExtention=.png;\r\n"
            b"Template=#NAME_URL# #WIDTH_CSS#x#HEIGHT_CSS#\r\n")
        zip_ = self.make("lead/歃.zip")
        png = self.picture("lead/髜2x.png", PNG, 0)
        r = self.wine.run(self.exe, [windows_path(zip_), windows_path(png)])
        self.assertEqual(r.returncode, 0, r)
        _, text, _, _ = self.wine.clipboard_blocks()
        self.assertEqual(text, b"lead/\x9f\x5c.zip\r\n"
                         b"\xfc\x402x.png 45x27\r\n")


if __name__ == "__main__":
    unittest.main()
