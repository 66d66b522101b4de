"""Kinds of the user's own, the video kind and paths from the site's root
with the Linux program: the behaviours both programs share (kinds.py), the
trace of a file outside every root, names matched as the disk holds them,
and pages at three depths of a site, served from its root by a local web
server, that show every picture in headless Chromium."""

import os
import subprocess
import unittest
import urllib.parse

from harness import JA, LinuxProgramTestCase, Xvfb, linux_env, xclip_read_new
from kinds import KindsBehaviours
from pages import COMMON, JAPANESE, POSIX_ONLY, WESTERN_NAMES, make_pictures
from site_pages import SITE_TEMPLATE, check_site


class LinuxKindsTest(KindsBehaviours, LinuxProgramTestCase):
    def root_text(self, path):
        return str(path)

    def relative_root(self, path):
        return os.path.relpath(path, self.settings_file.parent)

    def file_url(self, path):
        # Characters beyond ASCII stay as they are, as in the URL forms.
        return "file://" + "".join(c if ord(c) > 0x7F else
                                   urllib.parse.quote(c, safe="/")
                                   for c in str(path))

    def beyond_code_page(self, lang):
        return False  # UTF-8 holds every character

    def settings_bytes(self, text, lang):
        return text.encode("utf-8")

    def unicode_clipboard(self, lang):
        return self.read_clipboard(lang=lang).decode("utf-8")

    def test_the_trace_names_a_file_outside_every_root(self):
        site, files = self.make_site()
        # Another letter case is another folder here.
        self.write_settings(str(site).upper() + ";" + str(site / "sub"), JA)
        r = self.run_program(files["pdf"], files["font"], TAGCLIP_TRACE="1")
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        self.assertEqual(
            self.read_clipboard(),
            (f'<a href="{self.file_url(files["pdf"])}">b.pdf</a>\r\n'
             f'<link href="{self.file_url(files["font"])}" 0x0>\r\n').encode())
        lines = r.stderr.decode().splitlines()
        for path, kind in ((files["pdf"], "pdf"), (files["font"], "fonts")):
            self.assertIn(f'tagclip: "{path}": taken as {kind}, measured 0x0',
                          lines)
            self.assertIn(f'tagclip: "{path}": outside every site root '
                          "([site] Root=): #PATH_URL# gives its file: URL",
                          lines)


class LinuxSitePagesTest(LinuxProgramTestCase):
    def test_pages_at_three_depths_show_every_picture(self):
        site = self.dir / "www"
        names = COMMON + POSIX_ONLY + JAPANESE + WESTERN_NAMES
        paths = make_pictures(site, names)
        self.settings_file.parent.mkdir()
        self.settings_file.write_bytes(
            ("[img]\nExtention=.png;\nTemplate=" + SITE_TEMPLATE +
             "\n[site]\nRoot=../www\n").encode())
        r = self.run_program(*paths, lang=JA)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        check_site(self, site, self.read_clipboard(), paths)


if __name__ == "__main__":
    unittest.main()
