"""What the page tests of both programs share: pictures under awkward names,
templates that use the URL and HTML forms, the page made of a run's snippets
and what headless Chromium makes of it."""

import os
import re
import urllib.parse
from pathlib import Path

from browser import load  # the page tests load their pages through it
from pictures import FIXTURES

# Every picture is png-rgb.png, 45 by 27 pixels, with bytes after its end
# (which browsers ignore) to make 1,234 bytes: "1.2 KB".
PICTURE = FIXTURES / "png-rgb.png"
WIDTH, HEIGHT = 45, 27
SIZE = 1234

# Names any system can hold: each awkward byte of a URL and of HTML.
COMMON = [
    ("Pics", "no#1.png"),
    ("Pics", "50%20off.png"),
    ("Pics", "it's.png"),
    ("Pics", "`tick`.png"),
    ("Pics", "a&b.png"),
    ("Pics", "R&amp;D.png"),  # "&amp;" left as it is would be read as "&"
    ("Pics", "semi;comma,plus+eq=.png"),
    ("Pics", "logo@2x.png"),
    ("Pics", "icon@3x.png"),
    ("My Photos", "two  blanks .png"),
    ("50% #1", "in a folder.png"),
]
# Names Windows refuses (", ?, <, >, :, \ and control bytes).
POSIX_ONLY = [
    ("My Photos", 'say "hi".png'),
    ("Pics", "what?.png"),
    ("Pics", "<b>.png"),
    ("Pics", "back\\slash.png"),
    ("Pics", "c:d.png"),  # "c:" in front would be a scheme
    ("Pics", "tab\there.png"),
]
# ソ 83 5C, 表 95 5C, ポ 83 7C, ～ 81 60 in CP932; 日本語 and 写真.
JAPANESE = [
    ("表示", "ソース表示.png"),
    ("Pics", "ポ～ズ@2x.png"),
    ("日本語 写真", "写真 #1&2.png"),
    ("Pics", "ｶﾀｶﾅ.png"),  # half-width: single bytes in CP932
]
WESTERN_NAMES = [("Pics", "café.png"), ("Übersicht", "naïve.png")]
# Names a Linux disk may hold in bytes that are not UTF-8: Shift_JIS ソフト
# (0x5C and "t" second bytes), Latin-1 café, a cut UTF-8 sequence, valid
# UTF-8 beside a stray byte.
NOT_UTF8 = [(os.fsdecode(folder), os.fsdecode(name)) for folder, name in [
    (b"Pics", b"\x83\x5c\x83t\x83g.png"),
    (b"Pics", b"caf\xe9.jpg"),
    (b"caf\xe9 #1", b"\xe5\xad.png"),
    (b"\x83\x5c\x95\x5c", b"\xc3\xa9\xe9 &.png"),
]]

# The image kind for .png with a template that uses every form for pages:
# a link around a picture at its CSS size, in double and single quotes, some
# placeholders in small letters.
IMG_TEMPLATE = (
    '<figure><a href="#DIR1_URL#/#NAME_URL#" title="#NAME_HTML#">'
    "<img src='#dir1_url#/#Name_Url#' alt='#name_no_ext_html#' "
    "width=#WIDTH_CSS# height=#HEIGHT_CSS#></a>"
    "<figcaption>#DIR1_HTML#/#NAME_HTML# (#SIZE_READABLE#, #WIDTH#x#HEIGHT#)"
    "</figcaption></figure>")
# The same for a page inside the pictures' folder: the name alone.
INNER_TEMPLATE = (
    '<figure><a href="#NAME_URL#" title="#NAME_HTML#">'
    '<img src="#NAME_URL#" alt="#NAME_NO_EXT_HTML#" '
    "width=#WIDTH_CSS# height=#HEIGHT_CSS#></a></figure>")


def settings(template, encoding, extensions=".png;"):
    """A settings file that makes .png (or `extensions`) of the image kind
    with `template`."""
    return (f"[img]\r\nExtention={extensions}\r\nTemplate=" + template +
            "\r\n").encode(encoding)


def make_pictures(root, names):
    """The pictures below `root`; their paths."""
    paths = []
    for folder, name in names:
        path = Path(root) / folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        data = PICTURE.read_bytes()
        path.write_bytes(data + bytes(SIZE - len(data)))
        paths.append(path)
    return paths


def density(name):
    m = re.search(r"@([23])x\.[^.]*$", name, re.I)
    return int(m[1]) if m else 1


# Writes, once every picture has loaded or failed, one row per figure: the
# URLs the link and the picture resolve to, the texts the browser read, the
# tag's size and the size the browser shows the picture at: its natural size
# over the density its name states, as the browser reports it for a srcset
# candidate of that density.
PAGE_SCRIPT = """
<script>
function shown(img) {
  const m = /@([23])x\\.[^.\\/]*$/i.exec(img.src);
  if (!m) return Promise.resolve([img.naturalWidth, img.naturalHeight]);
  return new Promise(done => {
    const probe = new Image();
    probe.onload = probe.onerror =
        () => done([probe.naturalWidth, probe.naturalHeight]);
    probe.srcset = img.src + ' ' + m[1] + 'x';
  });
}
window.addEventListener('load', async () => {
  const rows = [];
  for (const f of document.querySelectorAll('figure')) {
    const a = f.querySelector('a'), img = f.querySelector('img');
    const cap = f.querySelector('figcaption');
    rows.push({href: a.href, title: a.title, src: img.src, alt: img.alt,
               loaded: img.complete && img.naturalWidth > 0,
               width: img.getAttribute('width'),
               height: img.getAttribute('height'), shown: await shown(img),
               caption: cap ? cap.textContent : null});
  }
  const out = document.createElement('pre');
  out.id = 'result';
  out.textContent = JSON.stringify(rows);
  document.body.appendChild(out);
});
</script>
"""


def write_page(path, snippets, charset):
    """A page of the snippets as they came from the clipboard, in the
    charset the program wrote them in."""
    path.write_bytes(b"<!doctype html><meta charset=" + charset.encode() +
                     b"><body>\r\n" + snippets + PAGE_SCRIPT.encode())


def file_of(url):
    """The file a file: URL names, as the browser would open it."""
    parts = urllib.parse.urlsplit(url)
    assert parts.scheme == "file" and not parts.query and not parts.fragment, url
    return Path(os.fsdecode(urllib.parse.unquote_to_bytes(parts.path)))


def as_read(name):
    """A name as a UTF-8 page shows its bytes: U+FFFD for each byte outside
    a valid sequence (a Latin-1 or Shift_JIS name on a Linux disk)."""
    return os.fsencode(name).decode("utf-8", "replace")


def check_page(test, rows, paths, captions=True, readable="1.2 KB",
               texts=True):
    """Every figure of the page links to its file and shows it at the tag's
    size, with the name and folder as the browser reads them (unless not
    `texts`: a page in a charset that cannot hold them)."""
    test.assertEqual(len(rows), len(paths))
    for row, path in zip(rows, paths):
        with test.subTest(file=str(path)):
            test.assertEqual(file_of(row["href"]), path)
            test.assertEqual(file_of(row["src"]), path)
            test.assertTrue(row["loaded"], row)
            test.assertEqual((int(row["width"]), int(row["height"])),
                             tuple(row["shown"]))
            d = density(path.name)
            test.assertEqual(tuple(row["shown"]), (WIDTH // d, HEIGHT // d))
            if not texts:
                continue
            test.assertEqual(row["title"], as_read(path.name))
            test.assertEqual(row["alt"], as_read(path.stem))
            if captions:
                test.assertEqual(
                    row["caption"], f"{as_read(path.parent.name)}/"
                    f"{as_read(path.name)} ({readable}, 45x27)")
