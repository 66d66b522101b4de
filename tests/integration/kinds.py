"""The kinds behaviours both programs share, one body each, mixed into each
program's test class: kinds of the user's own after the program's own, the
video kind, and paths from the site's root, with a Japanese root folder.
The class gives the program (run_program, settings_file and its encoding
and line end, settings_bytes, unicode_clipboard) and how it names paths
(root_text, relative_root, file_url, beyond_code_page)."""

from harness import JA, WESTERN
from pictures import FIXTURES
from png_file import png
from settings_file import SETTINGS, entries

# A video the browser shows at 320 by 240 and gives a length of 3 seconds
# (tests/imaging/videos/videos.tsv).
VIDEO = FIXTURES.parent / "videos" / "cut-in-mdat.mp4"

SITE = "サイト"
PICTURE = "写真 #1.png"


def settings_lines(root):
    """A settings file with kinds of the user's own before and after the
    program's, and `root` as the site's root."""
    return [
        "[fonts]", "Extention=.woff2;",
        'Template=<link href="#PATH_URL#" #WIDTH#x#HEIGHT#>',
        "[img]", 'Template=<img src="#PATH_URL#" width=#WIDTH# '
        "height=#HEIGHT#>",
        "[pdf]", "Extention=.PDF;.zip;",
        'Template=<a href="#PATH_URL#">#NAME#</a>',
        "[video]", 'Template=<video src="#PATH_URL#" width=#WIDTH# '
        "height=#HEIGHT# controls></video> #DURATION#",
        "[drawings]", "Extention=.draw;",
        "Template=#PATH_URL# #WIDTH#x#HEIGHT# #DURATION#",
        "[site]", "Root=" + root,
    ]


class KindsBehaviours:
    def make_site(self):
        site = self.dir / SITE
        files = {
            "picture": self.make(f"{SITE}/img/{PICTURE}", png(3, 2)),
            "font": self.make(f"{SITE}/fonts/a.woff2", b"wOF2"),
            "pdf": self.make(f"{SITE}/docs/b.pdf", b"%PDF-1.4"),
            "zip": self.make(f"{SITE}/dl/c.zip", b"z"),
            "video": self.make(f"{SITE}/v/clip.mp4", VIDEO.read_bytes()),
            # A kind of the user's own is measured by what the file holds.
            "drawing": self.make(f"{SITE}/art/d.draw", png(5, 4)),
            "outside": self.make("other/e.pdf", b"%PDF-1.4"),
        }
        return site, files

    def expected(self, files, lang):
        picture = ("%E5%86%99%E7%9C%9F" if self.beyond_code_page(lang)
                   else "写真") + "%20%231.png"
        return "".join(line + "\r\n" for line in [
            f'<img src="/img/{picture}" width=3 height=2>',
            '<link href="/fonts/a.woff2" 0x0>',
            '<a href="/docs/b.pdf">b.pdf</a>',
            # The download link comes first, though [pdf] lists .zip too.
            '<p><a target="download" href="dl/c.zip">c.zip(1bytes)</a>',
            '<video src="/v/clip.mp4" width=320 height=240 controls></video> '
            "0:03",
            "/art/d.draw 5x4 ",
            f'<a href="{self.file_url(files["outside"])}">e.pdf</a>',
        ])

    def write_settings(self, root, lang):
        self.settings_file.parent.mkdir(parents=True, exist_ok=True)
        text = "".join(line + self.settings_line_end
                       for line in settings_lines(root))
        self.settings_file.write_bytes(self.settings_bytes(text, lang))

    def test_every_kind_with_paths_from_the_sites_root(self):
        site, files = self.make_site()
        order = ["picture", "font", "pdf", "zip", "video", "drawing",
                 "outside"]
        for lang in (JA, WESTERN):
            for root in (self.root_text(site), self.relative_root(site)):
                with self.subTest(lang=lang, root=root):
                    self.write_settings(root, lang)
                    r = self.run_program(*[files[k] for k in order],
                                         lang=lang)
                    self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                    self.assertEqual(self.unicode_clipboard(lang),
                                     self.expected(files, lang))

    def test_the_video_section_is_added_once_nothing_else_changes(self):
        before = self.settings_line_end.join([
            "; mine", "[href]", "Extention=.zip;", "Template=<#NAME#>",
            "[img]", "Extention=.png;", "Template=<i>", "[help]", "x=1",
            ""]).encode("ascii")
        self.settings_file.parent.mkdir(parents=True, exist_ok=True)
        self.settings_file.write_bytes(before)
        for _ in range(2):
            r = self.run_program(lang=WESTERN)
            self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        after = self.settings_file.read_bytes()
        # Every line that was there stays as it was, where it was.
        self.assertTrue(after.startswith(before), after)
        found = entries(after, self.settings_encoding)
        self.assertEqual([e for e in found if e[0] == "video"],
                         [e for e in SETTINGS if e[0] == "video"])
        self.assertEqual(after.count(b"[video]"), 1)
