#!/usr/bin/env python3
"""Packs the Windows release zip: tagclip/ with the 32-bit
tagclip.exe and tagclipw.exe, the 64-bit pair in x64/, the Send To script
beside each pair, the READMEs in Japanese and English and the licence.

Usage: make_zip.py ZIP VERSION I686_BUILD_DIR X64_BUILD_DIR

Texts are made for Windows Notepad: the READMEs UTF-8 with a byte-order mark
and CR LF line ends, the licence ASCII with CR LF; the Send To script CP932
with CR LF (see the script). Every entry carries SOURCE_DATE_EPOCH, else the
time of the last commit (or now, outside a checkout), so the same sources
give the same zip."""

import os
import subprocess
import sys
import time
import unicodedata
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def commit_time():
    """SOURCE_DATE_EPOCH, else the last commit's time, else now."""
    if os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        return int(subprocess.run(["git", "-C", str(ROOT), "log", "-1",
                                   "--format=%ct"], capture_output=True,
                                  text=True, check=True).stdout.strip())
    except (OSError, subprocess.CalledProcessError, ValueError):
        return int(time.time())


def stamp():
    seconds = commit_time()
    # Zip times have no zone and a 2-second step, and start in 1980.
    return time.gmtime(max(seconds, 315532800))[:6]


def width(line):
    """The columns a line takes in a fixed-width font: two for a wide
    character (Japanese), one for the others."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in line)


def underlined(text):
    """`text` with every title's underline ("===" or "---" on the next
    line) as wide as the title, once the version is filled in."""
    lines = text.split("\n")
    for i in range(1, len(lines)):
        rule = lines[i]
        if rule and set(rule) in ({"="}, {"-"}) and lines[i - 1].strip():
            lines[i] = rule[0] * width(lines[i - 1])
    return "\n".join(lines)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    target, version = Path(sys.argv[1]), sys.argv[2]
    builds = {"": Path(sys.argv[3]), "x64/": Path(sys.argv[4])}
    # The folder has no version in its name: a new version unpacked over an
    # older one replaces its programs and keeps its settings files and the
    # Send To entry that points there.
    top = "tagclip/"
    when = stamp()

    def text(name):
        return underlined((HERE / name).read_text(encoding="utf-8").replace(
            "@VERSION@", version))

    entries = []
    for folder, build in builds.items():
        for program in ("tagclip.exe", "tagclipw.exe"):
            path = build / program
            if not path.is_file():
                sys.exit(f"make_zip.py: {path} is missing; build it first")
            entries.append((folder + program, path.read_bytes()))
        entries.append((folder + "SendTo.vbs",
                        crlf(text("SendTo.vbs")).encode("cp932")))
    entries.append(("README-ja.txt",
                    b"\xef\xbb\xbf" + crlf(text("README-ja.txt")).encode()))
    entries.append(("README-en.txt",
                    b"\xef\xbb\xbf" + crlf(text("README-en.txt")).encode()))
    entries.append(("LICENSE.txt",
                    crlf((ROOT / "LICENSE").read_text()).encode("ascii")))

    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_name(target.name + ".part")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(top + name, when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix modes to carry
            z.writestr(info, data)
    os.replace(partial, target)


if __name__ == "__main__":
    main()
