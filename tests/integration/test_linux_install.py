"""The install tree of the Linux program: what `cmake --install` puts where,
the launcher and file-manager actions as the desktop reads them, the manual
page as man renders it, and the installed program at work."""

import configparser
import os
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

from clipboard_wait import clipboard_once_it_holds
from harness import WESTERN, Xvfb, env_path, linux_env, xclip_write
from pictures import copy_fixtures, fixtures
from settings_file import entries

HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'

# Every file of the tree, and whether it is a program.
TREE = {
    "bin/tagclip": True,
    "share/applications/tagclip.desktop": False,
    "share/icons/hicolor/256x256/apps/tagclip.png": False,
    "share/kio/servicemenus/tagclip.desktop": False,
    "share/nemo/actions/tagclip.nemo_action": False,
    "share/tagclip/nautilus/tagclip": True,
    "share/tagclip/thunar/tagclip.uca.xml": False,
    "share/man/man1/tagclip.1": False,
    "share/doc/tagclip/README.md": False,
    "share/doc/tagclip/README.ja.md": False,
    "share/doc/tagclip/tagclip.ini.example": False,
    "share/doc/tagclip/copyright": False,
}

# The extensions the program lists by default and the picture formats it
# measures: a launcher must be offered for each.
EXTENSIONS = ["zip", "lzh", "png", "jpg", "gif", "webp", "bmp", "avif",
              "heic", "tif", "ico", "svg"]


def desktop_entry(path):
    """A desktop entry file as groups of keys, names kept as written."""
    parser = configparser.RawConfigParser(delimiters=("=",), strict=True)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser


def mime_types(extension):
    """The MIME type the shared MIME database gives `*.extension`, and its
    aliases."""
    found = set()
    for line in Path("/usr/share/mime/globs2").read_text().splitlines():
        if not line.startswith("#"):
            _, mime, glob = line.split(":")[:3]
            if glob == f"*.{extension}":
                found.add(mime)
    for line in Path("/usr/share/mime/aliases").read_text().splitlines():
        alias, mime = line.split()
        if mime in found:
            found.add(alias)
    return found


class InstallTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="tagclip-install-"))
        cls.prefix = cls.work / "usr"
        subprocess.run([str(env_path("TAGCLIP_CMAKE")), "--install",
                        str(env_path("TAGCLIP_BUILD")), "--prefix",
                        str(cls.prefix)], check=True, timeout=120,
                       stdout=subprocess.DEVNULL)
        cls.xvfb = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tagclip-run-",
                                         dir=self.work))
        self.config = self.dir / "config"

    def env(self, **extra):
        return linux_env(self.xvfb.display, WESTERN,
                         XDG_CONFIG_HOME=str(self.config),
                         PATH=f"{self.prefix}/bin:{os.environ['PATH']}",
                         **extra)

    def make(self, relative, data=b"x"):
        path = self.dir / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def test_every_file_in_its_place(self):
        found = {str(p.relative_to(self.prefix)): p
                 for p in self.prefix.rglob("*") if not p.is_dir()}
        self.assertEqual(sorted(found), sorted(TREE))
        for name, program in TREE.items():
            with self.subTest(name):
                mode = found[name].stat().st_mode
                self.assertEqual(bool(mode & stat.S_IXUSR), program)
                self.assertTrue(mode & stat.S_IROTH)
        for doc in ("README.md", "README.ja.md"):
            self.assertEqual(
                (self.prefix / "share/doc/tagclip" / doc).read_bytes(),
                (Path(__file__).parents[2] / doc).read_bytes())

    def test_launcher_is_a_valid_desktop_entry_for_the_kinds_it_takes(self):
        launcher = self.prefix / "share/applications/tagclip.desktop"
        r = subprocess.run(["desktop-file-validate", str(launcher)],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        entry = desktop_entry(launcher)["Desktop Entry"]
        self.assertEqual(entry["Exec"], "env TAGCLIP_NOTIFY=1 tagclip %F")
        self.assertEqual(entry["Terminal"], "false")
        # The icon the entry names is installed where icon themes look.
        icon = (self.prefix / "share/icons/hicolor/256x256/apps" /
                (entry["Icon"] + ".png")).read_bytes()
        self.assertEqual(icon[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", icon[16:24]), (256, 256))
        listed = set(entry["MimeType"].rstrip(";").split(";"))
        for extension in EXTENSIONS:
            with self.subTest(extension):
                self.assertTrue(mime_types(extension) & listed, extension)

    def test_files_dropped_on_the_launcher_reach_the_program(self):
        # gio starts a desktop entry with files as a desktop does on a drop.
        archive = self.make("site/files/report.zip", b"z" * 1234)
        name, width, height, _ = next(f for f in fixtures()
                                      if f[0].endswith(".gif"))
        picture, = copy_fixtures(self.dir / "site/pics", [name])
        xclip_write(self.xvfb.display, b"before")
        launcher = self.prefix / "share/applications/tagclip.desktop"
        subprocess.run(["gio", "launch", str(launcher), str(archive),
                        str(picture)], env=self.env(), check=True,
                       timeout=60)
        expected = (HREF.format("files", "report.zip", "report.zip", "1,234") +
                    f'\r\n<p>\r\n<br><img src="pics/{name}" width={width} '
                    f'height={height}>\r\n').encode()
        # A desktop starts the launcher's program without waiting for it.
        self.assertEqual(
            clipboard_once_it_holds(self.xvfb.display, expected), expected)
        self.assertTrue((self.config / "tagclip.ini").exists())
        self.assertFalse((self.prefix / "bin/tagclip.ini").exists())

    def test_file_manager_actions_send_the_selected_files(self):
        dolphin = desktop_entry(
            self.prefix / "share/kio/servicemenus/tagclip.desktop")
        self.assertEqual(dolphin["Desktop Entry"]["Type"], "Service")
        self.assertEqual(dolphin["Desktop Entry"]["Actions"], "tagclip;")
        self.assertEqual(dolphin["Desktop Action tagclip"]["Exec"],
                         "env TAGCLIP_NOTIFY=1 tagclip %F")
        nemo = desktop_entry(
            self.prefix / "share/nemo/actions/tagclip.nemo_action")
        self.assertEqual(nemo["Nemo Action"]["Exec"],
                         "env TAGCLIP_NOTIFY=1 tagclip %F")
        self.assertEqual(nemo["Nemo Action"]["Selection"], "notnone")
        thunar = ET.parse(self.prefix / "share/tagclip/thunar/tagclip.uca.xml")
        self.assertEqual(thunar.find("action/command").text,
                         "env TAGCLIP_NOTIFY=1 tagclip %F")
        self.assertIsNotNone(thunar.find("action/image-files"))
        self.assertIsNotNone(thunar.find("action/other-files"))

    def test_nautilus_script_passes_the_selection_on(self):
        # Nautilus runs a script in the files' folder with their names.
        archive = self.make("site/files/a b.zip", b"12")
        r = subprocess.run(
            [str(self.prefix / "share/tagclip/nautilus/tagclip"), "a b.zip",
             str(archive)], env=self.env(), cwd=archive.parent,
            capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        expected = ((HREF.format("files", "a b.zip", "a b.zip", "2") +
                     "\r\n") * 2).encode()
        self.assertEqual(
            clipboard_once_it_holds(self.xvfb.display, expected), expected)

    def test_manual_page_renders_and_tells_what_a_user_needs(self):
        r = subprocess.run(
            ["man", "--warnings", "-l",
             str(self.prefix / "share/man/man1/tagclip.1")],
            env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8",
                     MANPAGER="cat", PAGER="cat"),
            capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        page = r.stdout
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "PLACEHOLDERS",
                        "FILES", "ENVIRONMENT", "CLIPBOARD", "EXIT STATUS",
                        "EXAMPLES"):
            self.assertRegex(page, rf"(?m)^{heading}$")
        for word in ("#NAME#", "#SIZE#", "#DIR1#", "#DIR2#", "#WIDTH#",
                     "#HEIGHT#", "#CRLF#", "#NAME_URL#", "#SIZE_READABLE#",
                     "#WIDTH_CSS#", "~/.config/tagclip.ini",
                     "XDG_CONFIG_HOME", "Extention", "xclip", "xsel",
                     "wl-copy", "TAGCLIP_TRACE", "TAGCLIP_NOTIFY",
                     "--help", "--version"):
            self.assertIn(word, page)

    def test_example_settings_file_works_and_keeps_its_remarks(self):
        example = self.prefix / "share/doc/tagclip/tagclip.ini.example"
        self.config.mkdir()
        ini = self.config / "tagclip.ini"
        shutil.copy(example, ini)
        pdf = self.make("site/docs/guide.pdf", b"%PDF")
        r = subprocess.run(["tagclip", str(pdf)], env=self.env(),
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        expected = (HREF.format("docs", "guide.pdf", "guide.pdf", "4") +
                    "\r\n").encode()
        self.assertEqual(
            clipboard_once_it_holds(self.xvfb.display, expected), expected)
        remarks = [line for line in example.read_text().splitlines()
                   if line.startswith(";")]
        after = [line for line in ini.read_text().splitlines()
                 if line.startswith(";")]
        self.assertEqual(after, remarks)
        got = {(s, k): v for s, k, v in entries(ini.read_bytes(), "utf-8")}
        self.assertIn(".webp;", got[("img", "Extention")])


if __name__ == "__main__":
    unittest.main()
