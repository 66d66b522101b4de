"""The snippet behaviours that both programs share, one body each, mixed into
each program's driver test class; the harness's class gives the program
(run_program, read_clipboard, write_clipboard, ja_bytes)."""

from harness import JA, WESTERN
from png_file import png  # with no rows: all a size reader needs

HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'
IMG = '<p>\r\n<br><img src="{}/{}" width={} height={}>'


def href(dir1, name, size):
    return HREF.format(dir1, name, name, size)


class SnippetBehaviours:
    # (locale, the size 1234567 as its text) for each program.
    size_texts = ()

    def skipped_specials(self):
        """Paths of the platform's own kinds that are no file to take."""
        return []

    def run_ok(self, *args, lang=WESTERN):
        r = self.run_program(*args, lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)

    def test_snippets_in_argument_order_skipping_what_is_not_a_known_file(self):
        zip_ = self.make("Data/Docs/report.zip", b"z" * 1234)
        png = self.make("Pics/photo.png", b"not really a picture")
        notes = self.make("Data/Docs/notes.txt")
        snippet = href("Docs", "report.zip", "1,234")
        img = IMG.format("Pics", "photo.png", 0, 0)
        specials = self.skipped_specials()
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.run_ok(zip_, self.dir / "missing.zip", self.dir / "Data",
                            *specials, notes, png, zip_,
                            lang=lang)
                self.assertEqual(self.read_clipboard(lang=lang),
                                 f"{snippet}\r\n{img}\r\n{snippet}\r\n"
                                 .encode())

    def test_many_files_each_in_its_place(self):
        # Enough files for the run to share them out among threads.
        args, expected = [], []
        for i in range(1, 201):
            if i % 4 == 0:
                args.append(self.make(f"Data/Docs/f{i}.zip", b"z" * i))
                expected.append(href("Docs", f"f{i}.zip", i))
            elif i % 4 == 1:
                args.append(self.make(f"Pics/p{i}.png", png(i, i + 1)))
                expected.append(IMG.format("Pics", f"p{i}.png", i, i + 1))
            elif i % 4 == 2:
                args.append(self.dir / f"missing{i}.zip")
            else:
                args.append(self.make(f"Data/n{i}.txt"))
        self.run_ok(*args)
        self.assertEqual(self.read_clipboard(),
                         "".join(s + "\r\n" for s in expected).encode())

    def test_a_run_without_snippets_leaves_the_clipboard_alone(self):
        self.write_clipboard(b"before")
        txt = self.make("a.txt")
        for args in ([], [txt, self.dir / "nothing.zip", self.dir]):
            with self.subTest(args=args):
                self.run_ok(*args)
                self.assertEqual(self.read_clipboard(), b"before")

    def test_placeholders_and_double_byte_characters_in_names(self):
        # ソ is 0x83 0x5C and 表 is 0x95 0x5C in CP932: their second bytes
        # are backslashes.
        path = self.make("ソ表/#DIR2##SIZE##name#表.zip", b"12")
        self.run_ok(path, lang=JA)
        self.assertEqual(self.read_clipboard(lang=JA),
                         self.ja_bytes(href("ソ表", "#DIR2##SIZE##name#表.zip",
                                            "2") + "\r\n"))

    def test_sizes_past_4_gib_are_written_whole(self):
        path = self.make_sparse("d/huge.zip", 5 * 1024 ** 3)
        self.run_ok(path)
        self.assertEqual(self.read_clipboard(),
                         (href("d", "huge.zip", "5,368,709,120") + "\r\n")
                         .encode())

    def test_size_text_follows_the_locale(self):
        path = self.make("d/big.zip", b"\0" * 1234567)
        self.assertTrue(self.size_texts)
        for lang, size in self.size_texts:
            with self.subTest(lang=lang):
                self.run_ok(path, lang=lang)
                self.assertEqual(self.read_clipboard(lang=lang),
                                 (href("d", "big.zip", size) + "\r\n")
                                 .encode())
