"""The video fixtures in Chromium: each one shows (or fails to) at the size
and with the length its table gives; the table is what the reader is
tested against. Then the Linux program's snippets of them, in a page that
Chromium shows every video of at its tag's size."""

import tempfile
import unittest
from pathlib import Path

from harness import JA, WESTERN, LinuxProgramTestCase
from video_pages import (copy_videos, fixtures, of_video_kind, report, show,
                         video_sizes)


class VideoFixturesInBrowserTest(unittest.TestCase):
    def test_every_fixture_shows_as_its_table_says(self):
        # HEVC plays only through a platform's own decoder, which this
        # browser lacks: those rows state the container's size instead.
        rows = [r for r in fixtures() if r[4] != "hevc"]
        with tempfile.TemporaryDirectory() as folder:
            got = show([r[0] for r in rows], Path(folder))
        self.assertEqual([g["src"] for g in got], [r[0] for r in rows])
        for (name, width, height, duration, shows), row in zip(rows, got):
            with self.subTest(name=name):
                self.assertEqual(row["state"], shows, row)
                self.assertEqual((row["videoWidth"], row["videoHeight"]),
                                 (width, height), row)
                if duration is None:
                    self.assertIsNone(row["duration"], row)
                else:
                    self.assertAlmostEqual(row["duration"], duration,
                                           places=6, msg=row)

    def test_hevc_is_not_decoded_here(self):
        # Why the HEVC rows are not checked above.
        rows = [r for r in fixtures() if r[4] == "hevc"]
        self.assertTrue(rows)
        with tempfile.TemporaryDirectory() as folder:
            got = show([r[0] for r in rows], Path(folder))
        self.assertEqual({g["state"] for g in got}, {"none"}, got)


class VideoSnippetsInBrowserTest(LinuxProgramTestCase):
    """The built-in video kind, as the program comes: a page of the
    snippets of a run over every fixture it takes, beside their folder."""

    def snippets(self, paths, lang=WESTERN):
        r = self.run_program(*paths, lang=lang)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        return self.read_clipboard()

    def test_every_video_shows_at_its_snippets_size(self):
        rows = of_video_kind()
        page_folder = self.dir / "site"
        paths = copy_videos(page_folder / "Videos", [r[0] for r in rows])
        snippets = self.snippets(paths)
        # Each tag holds the size the table gives.
        self.assertEqual(video_sizes(snippets),
                         [(f"Videos/{n}", w, h) for n, w, h, _, _ in rows])
        page = page_folder / "page.html"
        page.write_bytes(b"<!doctype html><meta charset=utf-8><body>\n" +
                         snippets)
        got = report(page)
        self.assertEqual(len(got), len(rows))
        for (name, _, _, _, shows), row in zip(rows, got):
            with self.subTest(name=name):
                tag = (int(row["width"]), int(row["height"]))
                if shows == "hevc":
                    # Not decoded by this browser (see above).
                    self.assertEqual(row["state"], "none", row)
                    continue
                self.assertEqual(row["state"], shows, row)
                # Shown at the tag's size; a video that does not play has a
                # tag of no area.
                self.assertEqual((row["videoWidth"], row["videoHeight"]), tag,
                                 row)

    def test_the_same_sizes_in_the_japanese_locale(self):
        rows = [r for r in of_video_kind()
                if r[0] in ("turned-90.mp4", "pasp-2-1.mp4",
                            "stereo-1.webm", "theora.mkv")]
        paths = copy_videos(self.dir / "動画 #1", [r[0] for r in rows])
        self.assertEqual(
            video_sizes(self.snippets(paths, lang=JA)),
            [(f"動画 #1/{n}", w, h) for n, w, h, _, _ in rows])


if __name__ == "__main__":
    unittest.main()
