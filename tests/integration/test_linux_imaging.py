"""The Linux program's picture sizes on a private X display: every fixture,
a picture after another, and the snippets in a real browser beside the
pictures, whose sizes must be those the browser shows."""

import shutil
import subprocess
import unittest

from harness import (WESTERN, LinuxProgramTestCase, ProgramTestCase, Xvfb,
                     linux_env, xclip_read_new)
from browser import load
from pictures import SETTINGS, copy_fixtures, fixtures, sizes


class LinuxImagingTest(LinuxProgramTestCase):
    def run_tagclip(self, *args):
        env = linux_env(self.xvfb.display, WESTERN,
                        XDG_CONFIG_HOME=str(self.dir / "config"))
        self.mark_clipboard()
        r = subprocess.run([str(self.exe), *map(str, args)], env=env,
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        return self.read_clipboard()

    def every_format(self):
        """A settings file beside the program that lists every format."""
        (self.exe.parent / "tagclip.ini").write_bytes(SETTINGS)

    def test_every_fixture_gets_its_size_in_one_run(self):
        self.every_format()
        rows = fixtures()
        paths = copy_fixtures(self.dir / "Pics", [r[0] for r in rows])
        got = sizes(self.run_tagclip(*paths))
        self.assertEqual(got, [(f"Pics/{n}", w, h) for n, w, h, _ in rows])

    def test_a_file_that_is_no_picture_after_one_that_is_gets_0_and_0(self):
        # Default settings: the format is known by content, not by name.
        pics = self.dir / "Pics"
        copy_fixtures(pics, ["png-rgb.png", "text.png", "webp-lossy.webp"])
        (pics / "webp-lossy.webp").rename(pics / "webp.jpg")
        got = sizes(self.run_tagclip(pics / "png-rgb.png", pics / "text.png",
                                     pics / "webp.jpg"))
        self.assertEqual(got, [("Pics/png-rgb.png", 45, 27),
                               ("Pics/text.png", 0, 0),
                               ("Pics/webp.jpg", 50, 30)])


# Writes, once every picture has loaded or failed, one line per image: its
# width and height attributes and the size the browser shows it at.
PAGE_SCRIPT = """
<script>
window.addEventListener('load', () => {
  const rows = [...document.images].map(i => ({
    src: i.getAttribute('src'), width: i.getAttribute('width'),
    height: i.getAttribute('height'), loaded: i.complete && i.naturalWidth > 0,
    naturalWidth: i.naturalWidth, naturalHeight: i.naturalHeight}));
  const out = document.createElement('pre');
  out.id = 'result';
  out.textContent = JSON.stringify(rows);
  document.body.appendChild(out);
});
</script>
"""


class BrowserTest(ProgramTestCase):
    """The snippets of a run over the fixtures that browsers show, pasted
    into a page that sits beside the pictures' folder."""

    program_name = "tagclip"

    def test_browser_shows_every_picture_at_its_tag_size(self):
        page_folder = self.dir / "page-folder"
        shown = [r for r in fixtures() if r[3]]
        expected = {f"Pics/{n}": (w, h) for n, w, h, _ in shown}
        paths = copy_fixtures(page_folder / "Pics", [r[0] for r in shown])
        # Browsers know a picture by its content too: other formats under a
        # default picture extension. SVG they know only by its name.
        for path in list(paths):
            if path.suffix not in (".png", ".jpg", ".gif", ".svg"):
                renamed = path.with_name(path.stem + "-named.png")
                shutil.copy(path, renamed)
                paths.append(renamed)
        rows = self.show(page_folder, paths)
        for row in rows:
            with self.subTest(src=row["src"]):
                self.assertTrue(row["loaded"], row)
                self.assertEqual(
                    (int(row["width"]), int(row["height"])),
                    (row["naturalWidth"], row["naturalHeight"]))
                # And the size sizes.tsv states for the fixture itself.
                if row["src"] in expected:
                    self.assertEqual(
                        (row["naturalWidth"], row["naturalHeight"]),
                        expected[row["src"]])

    def test_browser_shows_no_area_for_fixtures_marked_not_shown(self):
        # Formats browsers do not decode, and SVG documents they show
        # without an area or not at all (the program gives those 0 and 0).
        page_folder = self.dir / "page-folder"
        hidden = [r for r in fixtures() if not r[3]]
        self.assertTrue(any(r[0].endswith(".svg") for r in hidden))
        paths = copy_fixtures(page_folder / "Pics", [r[0] for r in hidden])
        rows = self.show(page_folder, paths)
        for row in rows:
            with self.subTest(src=row["src"]):
                self.assertEqual(row["naturalWidth"] * row["naturalHeight"], 0,
                                 row)

    def show(self, page_folder, paths):
        """The rows of a page of the program's snippets for `paths`, which
        sits beside their folder."""
        (self.exe.parent / "tagclip.ini").write_bytes(SETTINGS)
        with Xvfb() as xvfb:
            r = subprocess.run([str(self.exe), *map(str, paths)],
                               env=linux_env(xvfb.display, WESTERN),
                               capture_output=True, timeout=60)
            self.assertEqual(r.returncode, 0, r)
            # A new display's clipboard holds nothing until the tool has it.
            snippets = xclip_read_new(xvfb.display, None)
        self.assertEqual(len(sizes(snippets)), len(paths))
        page = page_folder / "page.html"
        page.write_bytes(b"<!doctype html><meta charset=utf-8><body>\r\n" +
                         snippets + PAGE_SCRIPT.encode())
        rows = load(page)
        self.assertEqual(len(rows), len(paths))
        return rows


if __name__ == "__main__":
    unittest.main()
