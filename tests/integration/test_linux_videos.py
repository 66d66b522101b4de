"""The video fixtures in Chromium: each one shows (or fails to) at the size
and with the length its table gives; the table is what the reader is
tested against."""

import tempfile
import unittest
from pathlib import Path

from video_pages import fixtures, show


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


if __name__ == "__main__":
    unittest.main()
