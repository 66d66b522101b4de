"""Pages made of the Windows program's snippets under Wine: in Shift_JIS
(ja_JP, code page 932) and in windows-1252 (western locales), over pictures
whose names hold every awkward byte Windows allows, CP932 names with 0x5C,
0x60 and 0x7C second bytes among them. In headless Chromium every link and
picture reaches its file at its tag's size, and the Linux program gives the
same text in the same locale. Names beyond the code page give pages in
UTF-8 (from the Unicode text) and in the code page (from the ANSI text)
whose links all reach their files."""

import subprocess
import unittest

from harness import (JA, WESTERN, WineProgramTestCase, linux_env,
                     linux_program, windows_path, xclip_mark, xclip_read_new)
from pages import (COMMON, IMG_TEMPLATE, JAPANESE, WESTERN_NAMES, check_page,
                   load, make_pictures, settings, write_page)

GERMAN = "de_DE.UTF-8"  # code page 1252, decimal comma
# (locale, code page, page charset, pictures, readable size).
LOCALES = [
    (JA, "cp932", "shift_jis", COMMON + JAPANESE, "1.2 KB"),
    (WESTERN, "cp1252", "windows-1252", COMMON + WESTERN_NAMES, "1.2 KB"),
    (GERMAN, "cp1252", "windows-1252", COMMON + WESTERN_NAMES, "1,2 KB"),
]


# Names beyond code page 932 or 1252 or both, in folders beyond them too.
BEYOND = [
    ("😀 写真", "価格¥500.png"),
    ("다운로드", "café 😀#1.png"),
    ("Pics", "10〜12月.png"),
    ("Pics", "ｐｈｏｔｏ@2x.png"),
    ("Pics", "A—B−C.png"),
    ("简体字", "Zoë's.png"),
]


class WinePagesTest(WineProgramTestCase):
    def linux_snippets(self, paths, lang):
        """The Linux program's snippets over the same files, in UTF-8."""
        copy = self.dir / "linux" / "tagclip"
        copy.parent.mkdir(exist_ok=True)
        copy.write_bytes(linux_program().read_bytes())
        copy.chmod(0o755)
        (copy.parent / "tagclip.ini").write_bytes(
            settings(IMG_TEMPLATE, "utf-8"))
        display = self.wine.xvfb.display
        mark = xclip_mark(display)
        subprocess.run([str(copy), *map(str, paths)], check=True,
                       env=linux_env(display, lang), timeout=60)
        return xclip_read_new(display, mark)

    def test_pages_in_the_code_page_of_each_locale(self):
        (self.exe.parent / "tagclip.ini").write_bytes(
            settings(IMG_TEMPLATE, "ascii"))
        for lang, code_page, charset, names, readable in LOCALES:
            with self.subTest(lang=lang):
                site = self.dir / ("site-" + lang)
                paths = make_pictures(site, names)
                r = self.wine.run(self.exe, [windows_path(p) for p in paths],
                                  lang=lang)
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                _, snippets = self.wine.clipboard(lang=lang)
                page = site / "page.html"
                write_page(page, snippets, charset)
                check_page(self, load(page), paths, readable=readable)
                self.assertEqual(snippets.decode(code_page),
                                 self.linux_snippets(paths, lang).decode())

    def test_pages_of_names_beyond_the_code_page(self):
        (self.exe.parent / "tagclip.ini").write_bytes(
            settings(IMG_TEMPLATE, "ascii"))
        for lang, code_page, charset, _, readable in LOCALES[:2]:
            with self.subTest(lang=lang):
                site = self.dir / ("beyond-" + lang)
                paths = make_pictures(site, BEYOND)
                r = self.wine.run(self.exe, [windows_path(p) for p in paths],
                                  lang=lang)
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                _, ansi, unicode, _ = self.wine.clipboard_blocks(lang=lang)
                page = site / "utf-8.html"
                write_page(page, unicode.encode("utf-8"), "utf-8")
                check_page(self, load(page), paths, readable=readable)
                # The ANSI text has "?" where the code page lacks a
                # character, but its links are whole.
                page = site / (charset + ".html")
                write_page(page, ansi, charset)
                check_page(self, load(page), paths, readable=readable,
                           texts=False)


if __name__ == "__main__":
    unittest.main()
