"""The Windows program's settings file under Wine's profile functions: the
file a first run makes, what a run reads and writes back, read-only files
and folders, and the same results as the Linux program's own profile file."""

import os
import subprocess
import unittest
from pathlib import Path

from harness import (JA, WESTERN, WineProgramTestCase, linux_env,
                     linux_program, windows_path)
from settings_file import (HELP, ReadOnly, count, entries,
                           first_run_file, value)

# Starting files whose results must not depend on the platform: names in
# other cases, blanks, remarks, unknown sections and keys, duplicates, bytes
# that mean something elsewhere in profile files, line ends of both kinds.
TRICKY_FILES = [
    "; remark\n\n[HREF]\n  extention = .ZIP;.Lzh; \nTEMPLATE=a=b;#c[d]\\e\"f\"\n"
    "\n[Mine]\nkeep=1\n",
    "[img]\r\nExtention=\r\nlonely line\r\n[img]\r\nTemplate=second\r\n"
    "[href]\r\nTemplate=1\r\nTemplate=2\r\n[TAG_HELP]\r\n#NAME#=x\r\n#ME#=y",
    "Template=before any section\n[other]\nExtention=.x;\n[help]\n;=\n",
    "[href]\n[img]\n[help]\n[tag_help]\n",
    # Lone CR line ends, and values that end in CR before a blank or the end.
    "[href]\rExtention=.RAR;\rTemplate=<#NAME#>\r[mine]\rkeep=1\r",
    "[href]\r\nTemplate=x\r \n[img]\nTemplate=\v<i>\x1a\f\nExtention=\r",
]


class WineSettingsTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        self.read_only = ReadOnly(self)
        self.ini = self.exe.parent / "tagclip.ini"

    def tearDown(self):
        self.read_only.close()
        super().tearDown()

    def run_tagclip(self, *args, lang=JA, exe=None):
        r = self.wine.run(exe or self.exe, args, lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)

    def ini_entries(self):
        return entries(self.ini.read_bytes(), "cp932")

    def test_first_run_writes_the_help_texts_in_cp932(self):
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.ini.unlink(missing_ok=True)
                self.run_tagclip(lang=lang)
                data = self.ini.read_bytes()
                self.assertEqual(data, first_run_file("cp932", "\r\n"))
                self.assertIn(b"[help]\r\n\x8b\x40\x94\x5c=", data)

    def test_two_runs_leave_one_entry_per_key(self):
        self.run_tagclip()
        self.run_tagclip()
        self.assertEqual(self.ini.read_bytes(),
                         first_run_file("cp932", "\r\n"))
        found = self.ini_entries()
        for s, k, _ in found:
            self.assertEqual(count(found, s, k), 1, (s, k))

    def test_settings_file_name_follows_the_program_name(self):
        for relative, name in [("bin/tool.new.exe", "tool.new.ini"),
                               ("my.tools/tool.exe", "tool.ini")]:
            with self.subTest(exe=relative):
                exe = self.install(relative)
                self.run_tagclip(exe=exe)
                self.assertEqual((exe.parent / name).read_bytes(),
                                 first_run_file("cp932", "\r\n"))

    def test_read_values_are_used_and_written_back(self):
        long_template = "<A>" + "x" * 3000 + "#NAME#"
        self.ini.write_bytes(
            b"[href]\r\nExtention=.ZIP;.RAR;\x83\x41;\r\nTemplate="
            + long_template.encode() + b"\r\n[img]\r\nTemplate=\r\n"
            b"[mine]\r\nkeep=1\r\n[tag_help]\r\n#NAME#=edited\r\n"
            b"#MINE#=kept\r\n")
        rar = self.dir / "data/a.RAR"
        rar.parent.mkdir()
        rar.write_bytes(b"r")
        png = self.dir / "data/b.png"
        png.write_bytes(b"p")
        self.run_tagclip(windows_path(rar), windows_path(png))
        _, text = self.wine.clipboard()
        self.assertEqual(text, ("<A>" + "x" * 3000 + "a.RAR\r\n\r\n").encode())
        found = self.ini_entries()
        # 0x83 0x41 is one CP932 character: it stays as it was.
        self.assertEqual(value(found, "href", "Extention"),
                         ".zip;.rar;\x83\x41;".encode("latin-1")
                         .decode("cp932"))
        self.assertEqual(value(found, "href", "Template"), long_template)
        self.assertEqual(value(found, "img", "Template"), "")
        self.assertEqual(value(found, "img", "Extention"), ".png;.jpg;.gif;")
        self.assertEqual(value(found, "mine", "keep"), "1")
        self.assertEqual(value(found, "tag_help", "#MINE#"), "kept")
        for s, k, v in HELP:
            self.assertEqual(value(found, s, k), v)

    def test_read_only_file_is_used_but_left_unchanged(self):
        before = b"[href]\r\nExtention=.RAR;\r\nTemplate=<#NAME#>\r\n"
        self.ini.write_bytes(before)
        self.read_only(self.ini)
        rar = self.dir / "a.RaR"
        rar.write_bytes(b"r")
        self.run_tagclip(windows_path(rar))
        _, text = self.wine.clipboard()
        self.assertEqual(text, b"<a.RaR>\r\n")
        self.assertEqual(self.ini.read_bytes(), before)

    def test_read_only_folder_without_a_file(self):
        self.read_only(self.exe.parent)
        self.run_tagclip()
        self.assertEqual(os.listdir(self.exe.parent), ["tagclip.exe"])

    def test_same_entries_as_the_linux_program(self):
        linux_exe = linux_program()
        config = self.dir / "config"
        config.mkdir()
        for start in TRICKY_FILES:
            with self.subTest(start=start):
                self.ini.write_bytes(start.encode())
                self.run_tagclip()
                (config / "tagclip.ini").write_bytes(start.encode())
                subprocess.run(
                    [str(linux_exe)], check=True, timeout=30,
                    env=linux_env("", JA, XDG_CONFIG_HOME=str(config)))
                self.assertEqual(
                    entries((config / "tagclip.ini").read_bytes(), "utf-8"),
                    self.ini_entries())


if __name__ == "__main__":
    unittest.main()
