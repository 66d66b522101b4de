"""Kinds of the user's own, the video kind and paths from the site's root
with the Windows program under Wine, in ja_JP (code page 932) and en_US
(code page 1252, where the Japanese root and names are beyond it): the
behaviours both programs share (kinds.py), a root given in another letter
case, and pages at three depths of a site served from its root."""

import unittest
import urllib.parse

from harness import JA, WESTERN, WineProgramTestCase, windows_path
from kinds import KindsBehaviours
from pages import COMMON, JAPANESE, make_pictures
from site_pages import SITE_TEMPLATE, check_site


class WineKindsTest(KindsBehaviours, WineProgramTestCase):
    def root_text(self, path):
        # Drive and folder names in the other letter case.
        return windows_path(path).swapcase()

    def relative_root(self, path):
        return "..\\" + path.name

    def file_url(self, path):
        name = windows_path(path)
        return "file:///" + name[:2] + urllib.parse.quote(
            name[2:].replace("\\", "/"))

    def beyond_code_page(self, lang):
        return lang != JA

    def settings_bytes(self, text, lang):
        # In a western code page, the Japanese root needs a UTF-8 file.
        return text.encode("cp932" if lang == JA else "utf-8")

    def unicode_clipboard(self, lang):
        return self.wine.clipboard_blocks(lang=lang)[2]

    def test_pages_at_three_depths_show_every_picture(self):
        site = self.dir / "www"
        paths = make_pictures(site, COMMON + JAPANESE)
        self.settings_file.write_bytes(
            ("[img]\r\nExtention=.png;\r\nTemplate=" + SITE_TEMPLATE +
             "\r\n[site]\r\nRoot=" + windows_path(site).upper() +
             "\r\n").encode("cp932"))
        r = self.run_program(*paths, lang=JA)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        check_site(self, site, self.read_clipboard(lang=JA), paths,
                   charset="shift_jis")


if __name__ == "__main__":
    unittest.main()
