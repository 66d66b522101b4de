"""The Windows console program's trace (TAGCLIP_TRACE=1) under Wine, in the
Japanese and a western locale: one line on standard error for the settings
file, for each argument and for the clipboard, and nothing without it."""

import re
import unittest

from harness import JA, WESTERN, WineProgramTestCase, windows_path
from pictures import copy_fixtures, fixtures

ENCODING = {JA: "cp932", WESTERN: "cp1252"}
# ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, with
# the system's words, whatever their language.
NOT_FOUND = r"\(error 2: [^)]+\)"
PATH_NOT_FOUND = r"\(error 3: [^)]+\)"
SHARING_VIOLATION = r"\(error 32: [^)]+\)"


class WineTraceTest(WineProgramTestCase):
    def run_tagclip(self, *args, lang=JA, trace="1"):
        """Standard error's lines, decoded from the locale's code page."""
        extra = {} if trace is None else {"TAGCLIP_TRACE": trace}
        r = self.wine.run(self.exe, args, lang=lang, env=extra)
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertNotIn(b"\n", r.stderr.replace(b"\r\n", b""))
        return r.stderr.decode(ENCODING[lang]).splitlines()

    def assert_lines(self, lines, patterns):
        self.assertEqual(len(lines), len(patterns), lines)
        for line, pattern in zip(lines, patterns):
            self.assertRegex(line, "^" + pattern + "$")

    def test_a_line_for_each_argument_in_both_locales(self):
        name, width, height, _ = next(f for f in fixtures()
                                      if f[0].endswith(".png"))
        for lang, folder in ((JA, "表ソ"), (WESTERN, "Café")):
            with self.subTest(lang=lang):
                copy_fixtures(self.dir / lang / folder, [name])
                zip_ = self.make(f"{lang}/{folder}/a.zip", b"12")
                broken = self.make(f"{lang}/{folder}/broken.png", b"no")
                text = self.make(f"{lang}/{folder}/notes.txt")
                locked = self.make(f"{lang}/{folder}/locked.png", b"\x89PNG")
                folder_path = self.dir / lang / folder
                ini = self.exe.parent / "tagclip.ini"
                ini.unlink(missing_ok=True)
                args = [zip_, folder_path / name, broken, locked, text,
                        folder_path / "missing.zip",
                        folder_path / "gone" / "a.zip", folder_path]
                with self.wine.lock_file(locked, lang=lang):
                    lines = self.run_tagclip(*map(windows_path, args),
                                             lang=lang)
                _, clipboard = self.wine.clipboard(lang=lang)

                def arg(path, what):
                    return re.escape(f'tagclip: "{windows_path(path)}": ') + what

                self.assert_lines(lines, [
                    re.escape(f'tagclip: settings file "{windows_path(ini)}":'
                              " not there, defaults; written"),
                    arg(zip_, "taken as href"),
                    arg(folder_path / name,
                        f"taken as img, measured {width}x{height}"),
                    arg(broken, re.escape(
                        "taken as img, measured 0x0: no picture header it "
                        "can read (an unknown format, or damaged)")),
                    arg(locked, "taken as img, measured 0x0: cannot be "
                        "opened " + SHARING_VIOLATION),
                    arg(text, re.escape(
                        'skipped: no listed kind (extension ".txt" is in '
                        "neither Extention list)")),
                    arg(folder_path / "missing.zip",
                        "skipped: missing " + NOT_FOUND),
                    arg(folder_path / "gone" / "a.zip",
                        "skipped: missing " + PATH_NOT_FOUND),
                    arg(folder_path, "skipped: a folder"),
                    re.escape(f"tagclip: clipboard: 4 snippets, "
                              f"{len(clipboard)} bytes, taken by the system "
                              "clipboard"),
                ])

    def test_settings_file_read_written_or_left(self):
        self.run_tagclip(trace=None)
        path = self.exe.parent / "tagclip.ini"
        ini = windows_path(path)
        self.assertEqual(self.run_tagclip(), [
            f'tagclip: settings file "{ini}": read; left as it was '
            "(nothing to change)",
            "tagclip: clipboard: no snippet made, left as it was"])
        path.write_bytes(path.read_bytes().replace(b".zip;", b".ZIP;"))
        self.assertEqual(self.run_tagclip()[0],
                         f'tagclip: settings file "{ini}": read; written')

    def test_a_code_pages_c1_controls_are_escaped_its_characters_kept(self):
        # Code page 1252 has U+0081 as the byte 0x81 and the euro sign and
        # curly quotes at 0x80, 0x93 and 0x94; code page 932 has U+0080 as
        # the byte 0x80, and 0x83 leads the double-byte "ソ".
        cases = {
            WESTERN: {"a\u0081b.zip": "a\\x81b.zip",
                      "\u20ac\u201cq\u201d.zip": "\u20ac\u201cq\u201d.zip"},
            JA: {"\u0080x.zip": "\\x80x.zip", "表ソ.zip": "表ソ.zip"},
        }
        for lang, names in cases.items():
            with self.subTest(lang=lang):
                paths = [self.make(f"{lang}/d/{name}") for name in names]
                lines = self.run_tagclip(*map(windows_path, paths), lang=lang)
                folder = windows_path(self.dir / lang / "d")
                self.assertEqual(lines[1:1 + len(names)], [
                    f'tagclip: "{folder}\\{shown}": taken as href'
                    for shown in names.values()])

    def test_silent_without_the_trace(self):
        zip_ = self.make("d/a.zip")
        for trace in (None, "", "0"):
            with self.subTest(trace=trace):
                self.assertEqual(
                    self.run_tagclip(windows_path(zip_),
                                     windows_path(self.dir / "missing.zip"),
                                     trace=trace), [])


if __name__ == "__main__":
    unittest.main()
