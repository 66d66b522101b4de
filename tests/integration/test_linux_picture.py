"""The README's picture can be remade: docs/make-picture runs the program and
Chromium and writes a picture of the size the README shows."""

import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]


def png_size(data):
    """Width and height from a PNG's IHDR chunk."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    return struct.unpack(">II", data[16:24])


class PictureTest(unittest.TestCase):
    def test_make_picture_writes_the_picture(self):
        with tempfile.TemporaryDirectory() as work:
            out = Path(work) / "picture.png"
            subprocess.run([str(SOURCE / "docs/make-picture"), str(out)],
                           check=True, timeout=300, capture_output=True)
            self.assertEqual(png_size(out.read_bytes()),
                             png_size((SOURCE / "docs/picture.png")
                                      .read_bytes()))
            self.assertGreater(out.stat().st_size, 10000)


if __name__ == "__main__":
    unittest.main()
