"""Pages made of the Windows program's snippets under Wine: in Shift_JIS
(ja_JP, code page 932) and in windows-1252 (western locales), over pictures
whose names hold every awkward byte Windows allows, CP932 names with 0x5C,
0x60 and 0x7C second bytes among them. In headless Chromium every link and
picture reaches its file at its tag's size, and the Linux program gives the
same text in the same locale."""

import os
import subprocess
import unittest
from pathlib import Path

from harness import JA, WESTERN, WineProgramTestCase, linux_env, windows_path
from harness import xclip_read
from pages import (COMMON, IMG_TEMPLATE, JAPANESE, WESTERN_NAMES, check_page,
                   load, make_pictures, settings, write_page)

GERMAN = "de_DE.UTF-8"  # code page 1252, decimal comma
# (locale, code page, page charset, pictures, readable size).
LOCALES = [
    (JA, "cp932", "shift_jis", COMMON + JAPANESE, "1.2 KB"),
    (WESTERN, "cp1252", "windows-1252", COMMON + WESTERN_NAMES, "1.2 KB"),
    (GERMAN, "cp1252", "windows-1252", COMMON + WESTERN_NAMES, "1,2 KB"),
]


class WinePagesTest(WineProgramTestCase):
    def linux_snippets(self, paths, lang):
        """The Linux program's snippets over the same files, in UTF-8."""
        linux_exe = Path(os.environ.get("TAGCLIP_LINUX_EXE", ""))
        self.assertTrue(linux_exe.is_file(),
                        "the Linux program is needed (build/linux)")
        copy = self.dir / "linux" / "tagclip"
        copy.parent.mkdir(exist_ok=True)
        copy.write_bytes(linux_exe.read_bytes())
        copy.chmod(0o755)
        (copy.parent / "tagclip.ini").write_bytes(
            settings(IMG_TEMPLATE, "utf-8"))
        display = self.wine.xvfb.display
        subprocess.run([str(copy), *map(str, paths)], check=True,
                       env=linux_env(display, lang), timeout=60)
        return xclip_read(display)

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


if __name__ == "__main__":
    unittest.main()
