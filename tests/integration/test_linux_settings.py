"""The Linux program's settings file: the behaviours both programs share
(settings_file.py), where the file is, what a run writes back byte for byte,
and the files it must leave alone."""

import os
import shutil
import stat
import subprocess
import unittest

from harness import JA, LinuxProgramTestCase, linux_env
from settings_file import (HELP, IMG_TEMPLATE, SETTINGS, SettingsBehaviours,
                           entries, first_run_file, value)


class LinuxSettingsTest(SettingsBehaviours, LinuxProgramTestCase):
    def setUp(self):
        super().setUp()
        self.config = self.dir / "config"
        self.ini = self.config / "tagclip.ini"

    def run_tagclip(self, *args, lang=JA, exe=None, **env):
        env = linux_env(self.xvfb.display, lang,
                        XDG_CONFIG_HOME=str(self.config), **env)
        r = subprocess.run([str(exe or self.exe), *map(str, args)], env=env,
                           capture_output=True, timeout=30)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        return r

    def ini_entries(self, path=None):
        return entries((path or self.ini).read_bytes(), "utf-8")

    def test_configuration_folder_from_home_when_unset(self):
        home = self.dir / "home"
        home.mkdir()
        env = linux_env(self.xvfb.display, JA, HOME=str(home))
        env.pop("XDG_CONFIG_HOME", None)
        subprocess.run([str(self.exe)], env=env, check=True, timeout=30)
        self.assertEqual((home / ".config/tagclip.ini").read_bytes(),
                         first_run_file("utf-8", "\n"))

    def test_a_file_beside_the_program_is_used_instead(self):
        beside = self.exe.parent / "tagclip.ini"
        beside.write_bytes(b"[href]\r\nExtention=.RAR;\r\n")
        self.run_tagclip()
        self.assertFalse(self.config.exists())
        data = beside.read_bytes()
        self.assertTrue(data.startswith(b"[href]\r\nExtention=.rar;\r\n"))
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""))

    def test_settings_file_name_follows_the_program_name(self):
        cases = [("bin/tag.clip.bin", "tag.clip.ini"),
                 ("my.tools/tagclip", "tagclip.ini"),
                 ("bin/tagclip2", "tagclip2.ini")]
        for relative, name in cases:
            with self.subTest(exe=relative):
                exe = self.install(relative)
                beside = exe.parent / name
                beside.write_bytes(b"")
                self.run_tagclip(exe=exe)
                self.assertEqual(beside.read_bytes(),
                                 first_run_file("utf-8", "\n"))
                beside.unlink()
                self.run_tagclip(exe=exe)
                self.assertTrue((self.config / name).exists())
                self.assertFalse(beside.exists())

    def test_a_program_without_its_own_path_keeps_its_settings_name(self):
        # Deleted while it runs (an update), or /proc not mounted: the
        # settings file still carries the program's name.
        shim = os.environ["TAGCLIP_SHIM_LIB"]
        beside = self.exe.parent / "tagclip.ini"
        for mode, where in (("deleted", self.ini), ("noproc", beside)):
            with self.subTest(mode=mode):
                shutil.rmtree(self.config, ignore_errors=True)
                if not self.exe.exists():
                    self.install("bin/tagclip")
                if mode == "noproc":
                    beside.write_bytes(b"")
                self.run_tagclip(TAGCLIP_SHIM=mode, LD_PRELOAD=shim,
                                 TAGCLIP_SHIM_FOLDER=str(self.dir))
                self.assertEqual(where.read_bytes(),
                                 first_run_file("utf-8", "\n"))
                names = set(os.listdir(self.exe.parent))
                if self.config.exists():
                    names |= set(os.listdir(self.config))
                self.assertEqual(names - {"tagclip"}, {"tagclip.ini"})

    def test_read_values_are_written_back_and_the_rest_kept(self):
        before = ("; my settings\r\n"
                  "\r\n"
                  "[HREF]\r\n"
                  "  extention = .ZIP;.Lzh;.RAR; \r\n"
                  "Template=\r\n"
                  "[mine]\r\n"
                  "any = thing ; here\r\n"
                  "[img]\r\n"
                  "Extention=.PNG;\r\n"
                  "\r\n"
                  "[tag_help]\r\n"
                  "#NAME#=edited\r\n"
                  "#MINE#=kept\r\n")
        self.ini.parent.mkdir()
        self.ini.write_bytes(before.encode())
        self.run_tagclip()
        help_lines = "".join(f"{k}={v}\r\n" for s, k, v in HELP
                             if s == "tag_help")
        expected = ("; my settings\r\n"
                    "\r\n"
                    "[HREF]\r\n"
                    "extention=.zip;.lzh;.rar;\r\n"
                    "Template=\r\n"
                    "[mine]\r\n"
                    "any = thing ; here\r\n"
                    "[img]\r\n"
                    "Extention=.png;\r\n"
                    f"Template={IMG_TEMPLATE}\r\n"
                    "\r\n"
                    "[tag_help]\r\n"
                    + help_lines.replace("#NAME#=ファイル名\r\n",
                                         "#NAME#=ファイル名\r\n#MINE#=kept\r\n")
                    + "[video]\r\n"
                    + "".join(f"{k}={v}\r\n" for s, k, v in SETTINGS
                              if s == "video")
                    + "[help]\r\n"
                    + "".join(f"{k}={v}\r\n" for s, k, v in HELP
                              if s == "help"))
        self.assertEqual(self.ini.read_bytes().decode(), expected)

    def test_replacing_keeps_links_and_permissions(self):
        real = self.dir / "real" / "settings.ini"
        real.parent.mkdir()
        real.write_bytes(b"[img]\nExtention=.PNG;\n")
        os.chmod(real, 0o640)
        self.config.mkdir()
        self.ini.symlink_to("../real/settings.ini")
        self.run_tagclip()
        self.assertTrue(self.ini.is_symlink())
        self.assertEqual(os.readlink(self.ini), "../real/settings.ini")
        self.assertEqual(stat.S_IMODE(real.stat().st_mode), 0o640)
        self.assertEqual(value(entries(real.read_bytes(), "utf-8"), "img",
                               "Extention"), ".png;")
        self.assertEqual(os.listdir(real.parent), ["settings.ini"])

    def test_settings_file_that_is_no_file_is_left_alone(self):
        self.config.mkdir()
        os.mkfifo(self.ini)
        self.run_tagclip()
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.ini).st_mode))
        self.assertEqual(os.listdir(self.config), ["tagclip.ini"])


if __name__ == "__main__":
    unittest.main()
