"""What the picture-size tests of both programs share: the fixtures and the
sizes they are shown at, a settings file that makes every picture format an
image-kind extension, and reading the sizes back out of the snippets."""

import re
import shutil
from pathlib import Path

FIXTURES = Path(__file__).resolve().parent.parent / "imaging" / "fixtures"
EXTENSIONS = ".png;.jpg;.gif;.bmp;.webp;.avif;.heic;.tiff;.ico;.cur;.svg;"
SETTINGS = ("[img]\r\nExtention=" + EXTENSIONS + "\r\n").encode("ascii")
IMG = re.compile(rb'<img src="([^"]*)" width=(-?\d+) height=(-?\d+)>')


def fixtures():
    """(name, width, height, shown by browsers) for every fixture."""
    rows = []
    for line in (FIXTURES / "sizes.tsv").read_text().splitlines():
        if line and not line.startswith("#"):
            name, w, h, shown = line.split("\t")
            rows.append((name, int(w), int(h), shown == "1"))
    return rows


def copy_fixtures(folder, names, source=FIXTURES):
    """The named fixtures (of `source`) copied into `folder`; their paths."""
    folder.mkdir(parents=True, exist_ok=True)
    paths = []
    for name in names:
        shutil.copy(source / name, folder / name)
        paths.append(folder / name)
    return paths


def sizes(clipboard, encoding="utf-8"):
    """(src, width, height) of every image snippet on the clipboard."""
    return [(m[1].decode(encoding), int(m[2]), int(m[3]))
            for m in IMG.finditer(clipboard or b"")]
