"""The Windows program's picture sizes under Wine: the same as the Linux
program's (which must be built) on every fixture, a picture whose CP932 path
has 0x5C second bytes, and a picture that another program holds open
exclusively."""

import os
import subprocess
import unittest
from pathlib import Path

from harness import (JA, WESTERN, WineProgramTestCase, linux_env, windows_path,
                     xclip_read)
from pictures import SETTINGS, copy_fixtures, fixtures, sizes


class WineImagingTest(WineProgramTestCase):
    def run_tagclip(self, *paths, lang=JA):
        r = self.wine.run(self.exe, [windows_path(p) for p in paths], lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        _, text = self.wine.clipboard(lang=lang)
        return text

    def test_every_fixture_gets_the_linux_programs_size(self):
        (self.exe.parent / "tagclip.ini").write_bytes(SETTINGS)
        rows = fixtures()
        paths = copy_fixtures(self.dir / "Pics", [r[0] for r in rows])
        expected = [(f"Pics/{n}", w, h) for n, w, h, _ in rows]
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                clipboard = self.run_tagclip(*paths, lang=lang)
                self.assertEqual(sizes(clipboard, "cp932"), expected)
        # The Linux program gives the same text.
        linux_exe = Path(os.environ.get("TAGCLIP_LINUX_EXE", ""))
        self.assertTrue(linux_exe.is_file(),
                        "the Linux program is needed (build/linux)")
        linux_copy = self.dir / "linux" / "tagclip"
        linux_copy.parent.mkdir()
        linux_copy.write_bytes(linux_exe.read_bytes())
        linux_copy.chmod(0o755)
        (linux_copy.parent / "tagclip.ini").write_bytes(SETTINGS)
        display = self.wine.xvfb.display
        subprocess.run([str(linux_copy), *map(str, paths)], check=True,
                       env=linux_env(display), timeout=60)
        self.assertEqual(xclip_read(display), clipboard)

    def test_a_cp932_path_with_0x5c_second_bytes(self):
        # 表 is 0x95 0x5C and ソ is 0x83 0x5C in CP932.
        folder = self.dir / "表示"
        copy_fixtures(folder, ["jpeg-exif-orientation-6.jpg"])
        picture = folder / "ソース.jpg"
        (folder / "jpeg-exif-orientation-6.jpg").rename(picture)
        clipboard = self.run_tagclip(picture)
        self.assertEqual(sizes(clipboard, "cp932"), [("表示/ソース.jpg", 20, 40)])

    def test_a_picture_held_exclusively_gets_0_and_0(self):
        pics = self.dir / "Pics"
        held, free = copy_fixtures(pics, ["png-rgb.png", "gif-static.gif"])
        with self.wine.lock_file(held):
            clipboard = self.run_tagclip(held, free)
        self.assertEqual(sizes(clipboard, "cp932"),
                         [("Pics/png-rgb.png", 0, 0),
                          ("Pics/gif-static.gif", 31, 21)])


if __name__ == "__main__":
    unittest.main()
