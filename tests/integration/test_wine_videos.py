"""The Windows program's video sizes under Wine, in the Japanese and a
western locale: the built-in video kind on every fixture it takes gives the
size the table states (what Chromium shows), also under a CP932 path with
0x5C second bytes."""

import unittest

from harness import JA, WESTERN, WineProgramTestCase, windows_path
from video_pages import copy_videos, of_video_kind, video_sizes


class WineVideosTest(WineProgramTestCase):
    def snippets(self, paths, lang):
        r = self.wine.run(self.exe, [windows_path(p) for p in paths],
                          lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        _, text = self.wine.clipboard(lang=lang)
        return text

    def test_every_fixture_gets_the_size_the_browser_shows(self):
        rows = of_video_kind()
        paths = copy_videos(self.dir / "Videos", [r[0] for r in rows])
        expected = [(f"Videos/{n}", w, h) for n, w, h, _, _ in rows]
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                got = video_sizes(self.snippets(paths, lang), "cp932")
                self.assertEqual(got, expected)

    def test_a_cp932_path_with_0x5c_second_bytes(self):
        # 表 is 0x95 0x5C and ソ is 0x83 0x5C in CP932.
        folder = self.dir / "表示"
        (path,) = copy_videos(folder, ["turned-90-pasp-2-1.mp4"])
        video = path.rename(folder / "ソース.mp4")
        got = video_sizes(self.snippets([video], JA), "cp932")
        self.assertEqual(got, [("表示/ソース.mp4", 240, 640)])


if __name__ == "__main__":
    unittest.main()
