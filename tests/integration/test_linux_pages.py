"""Pages made of the Linux program's snippets, in UTF-8, over pictures whose
names hold every awkward byte: in headless Chromium every link and picture
reaches its file, every picture is shown at its tag's size."""

import subprocess
import unittest

from harness import JA, ProgramTestCase, Xvfb, linux_env, xclip_read_new
from pages import (COMMON, IMG_TEMPLATE, INNER_TEMPLATE, JAPANESE, NOT_UTF8,
                   POSIX_ONLY, WESTERN_NAMES, check_page, load, make_pictures,
                   settings, write_page)


class LinuxPagesTest(ProgramTestCase):
    program_name = "tagclip"

    def snippets(self, template, paths):
        (self.exe.parent / "tagclip.ini").write_bytes(
            settings(template, "utf-8", ".png;.jpg;"))
        with Xvfb() as xvfb:
            r = subprocess.run([str(self.exe), *map(str, paths)],
                               env=linux_env(xvfb.display, JA),
                               capture_output=True, timeout=60)
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (0, b"", b""))
            # A new display's clipboard holds nothing until the tool has it.
            return xclip_read_new(xvfb.display, None)

    def test_a_utf8_page_beside_the_folders(self):
        site = self.dir / "site"
        paths = make_pictures(site, COMMON + POSIX_ONLY + JAPANESE +
                              WESTERN_NAMES)
        page = site / "page.html"
        write_page(page, self.snippets(IMG_TEMPLATE, paths), "utf-8")
        check_page(self, load(page), paths)

    def test_names_that_are_not_utf8_reach_their_files(self):
        # Their stray bytes as %XX, which the browser hands on to the file
        # system as they are.
        site = self.dir / "site"
        paths = make_pictures(site, NOT_UTF8)
        page = site / "page.html"
        snippets = self.snippets(IMG_TEMPLATE, paths)
        write_page(page, snippets, "utf-8")
        check_page(self, load(page), paths)
        self.assertIn(b'href="Pics/%83%5C%83t%83g.png"', snippets)

    def test_a_utf8_page_inside_the_folder(self):
        # The name comes first in the URL: "c:d.png" must not be a scheme.
        names = [(f, n) for f, n in COMMON + POSIX_ONLY + JAPANESE +
                 WESTERN_NAMES if f == "Pics"]
        paths = make_pictures(self.dir / "site", names)
        page = self.dir / "site" / "Pics" / "page.html"
        write_page(page, self.snippets(INNER_TEMPLATE, paths), "utf-8")
        check_page(self, load(page), paths, captions=False)


if __name__ == "__main__":
    unittest.main()
