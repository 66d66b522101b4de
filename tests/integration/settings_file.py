"""What the settings-file tests of both programs share: the entries a run
writes, and a reader of profile files that looks at entries only."""

import os
import re
import subprocess

HREF_TEMPLATE = ('<p><a target="download" href="#DIR1#/#NAME#">'
                 '#NAME#(#SIZE#bytes)</a>')
IMG_TEMPLATE = ('<p>#CRLF#<br><img src="#DIR1#/#NAME#" width=#WIDTH# '
                'height=#HEIGHT#>')

SETTINGS = [
    ("href", "Extention", ".zip;.lzh;"),
    ("href", "Template", HREF_TEMPLATE),
    ("img", "Extention", ".png;.jpg;.gif;"),
    ("img", "Template", IMG_TEMPLATE),
]
HELP = [
    ("help", "機能",
     "ドロップしたファイルの情報を書式にしたがってクリップボードにコピー"),
    ("tag_help", "#NAME#", "ファイル名"),
    ("tag_help", "#SIZE#", "ファイルのサイズ(byte)"),
    ("tag_help", "#WIDTH#", "画像の幅"),
    ("tag_help", "#HEIGHT#", "画像の高さ"),
    ("tag_help", "#DIR1#", "ひとつ上のフォルダ名"),
    ("tag_help", "#DIR2#", "ふたつ上のフォルダ名"),
    ("tag_help", "#CRLF#", "改行"),
]


def first_run_file(encoding, line_end):
    """The bytes of the settings file that a run without one makes."""
    lines, section = [], None
    for s, key, value in SETTINGS + HELP:
        if s != section:
            lines.append(f"[{s}]")
            section = s
        lines.append(f"{key}={value}")
    return "".join(line + line_end for line in lines).encode(encoding)


BLANKS = " \t\n\v\f\r\x1a"


def entries(data, encoding):
    """(section, key, value) of every entry in file order: lines end at CR
    LF, LF or CR, blanks around names and values do not count, ";" begins a
    remark."""
    found, section = [], None
    for line in re.split("\r\n|\r|\n", data.decode(encoding)):
        s = line.strip(BLANKS)
        if s.startswith("[") and "]" in s:
            section = s[1:s.index("]")].strip(BLANKS)
        elif section is not None and not s.startswith(";") and "=" in s:
            key, value = s.split("=", 1)
            found.append((section, key.strip(BLANKS), value.strip(BLANKS)))
    return found


def value(found, section, key):
    """The first entry's value, names matched without regard to case."""
    for s, k, v in found:
        if s.lower() == section.lower() and k.lower() == key.lower():
            return v
    return None


def count(found, section, key):
    return sum(1 for s, k, _ in found
               if s.lower() == section.lower() and k.lower() == key.lower())


class ReadOnly:
    """Makes files and folders read-only for every user, root included (whom
    permissions do not stop, so the immutable attribute is set too), and
    undoes it on close."""

    def __init__(self, test):
        self.test, self.paths = test, []

    def __call__(self, path):
        os.chmod(path, os.stat(path).st_mode & ~0o222)
        if os.geteuid() == 0:
            r = subprocess.run(["chattr", "+i", str(path)],
                               capture_output=True)
            if r.returncode != 0:
                # Without it, root would write the file: the test could not
                # show anything, so it fails rather than pass unseen.
                self.test.fail("the file system cannot make files "
                               "immutable: " + r.stderr.decode())
        self.paths.append(path)

    def close(self):
        for path in reversed(self.paths):
            if os.geteuid() == 0:
                subprocess.run(["chattr", "-i", str(path)],
                               capture_output=True)
            os.chmod(path, os.stat(path).st_mode | 0o200)
        self.paths = []
