"""The Windows program's settings file under Wine's profile functions: the
behaviours both programs share (settings_file.py), the file's name, and the
same results as the Linux program's own profile file."""

import subprocess
import unittest

from harness import JA, WineProgramTestCase, linux_env, linux_program
from settings_file import (ENGLISH_HELP, HELP, SettingsBehaviours, entries,
                           first_run_file)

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


class WineSettingsTest(SettingsBehaviours, WineProgramTestCase):
    def setUp(self):
        super().setUp()
        self.ini = self.exe.parent / "tagclip.ini"

    def run_tagclip(self, *args, lang=JA, exe=None):
        r = self.wine.run(exe or self.exe, args, lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)

    def help_entries(self, lang):
        # Only code page 932 (the Japanese locale) shows the Japanese help.
        return HELP if lang == JA else ENGLISH_HELP

    def ini_entries(self):
        return entries(self.ini.read_bytes(), "cp932")

    def test_settings_file_name_follows_the_program_name(self):
        for relative, name in [("bin/tool.new.exe", "tool.new.ini"),
                               ("my.tools/tool.exe", "tool.ini")]:
            with self.subTest(exe=relative):
                exe = self.install(relative)
                self.run_tagclip(exe=exe)
                self.assertEqual((exe.parent / name).read_bytes(),
                                 first_run_file("cp932", "\r\n"))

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
