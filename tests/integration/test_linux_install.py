"""The install tree of the Linux program: what `cmake --install` puts where,
the launcher and file-manager actions as the desktop reads them, the manual
page as man renders it, and the installed program at work."""

import base64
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

from browser import load
from clipboard_wait import clipboard_once_it_holds
from file_types import TYPES
from harness import WESTERN, Xvfb, env_path, linux_env, xclip_write
from pictures import copy_fixtures, fixtures
from settings_file import entries

HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'

# Every file of the tree, and whether it is a program.
TREE = {
    "bin/tagclip": True,
    "share/applications/tagclip.desktop": False,
    "share/icons/hicolor/16x16/apps/tagclip.png": False,
    "share/icons/hicolor/24x24/apps/tagclip.png": False,
    "share/icons/hicolor/256x256/apps/tagclip.png": False,
    # KDE runs a service menu a user owns only when it is executable.
    "share/kio/servicemenus/tagclip.desktop": True,
    "share/nemo/actions/tagclip.nemo_action": False,
    "share/tagclip/nautilus/tagclip": True,
    "share/tagclip/thunar/tagclip.uca.xml": False,
    "share/man/man1/tagclip.1": False,
    "share/doc/tagclip/README.md": False,
    "share/doc/tagclip/README.ja.md": False,
    "share/doc/tagclip/tagclip.ini.example": False,
    "share/doc/tagclip/copyright": False,
}



def desktop_entry(path):
    """A desktop entry file as groups of keys, names kept as written."""
    parser = configparser.RawConfigParser(delimiters=("=",), strict=True)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser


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
        # The install's bin folder is not on PATH, as in a session that
        # lacks ~/.local/bin: the launcher and actions name the program.
        return linux_env(self.xvfb.display, WESTERN,
                         XDG_CONFIG_HOME=str(self.config), **extra)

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

    def test_launcher_is_a_valid_desktop_entry_for_no_type(self):
        launcher = self.prefix / "share/applications/tagclip.desktop"
        r = subprocess.run(["desktop-file-validate", str(launcher)],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        entry = desktop_entry(launcher)["Desktop Entry"]
        self.assertEqual(entry["Exec"],
                         f"env TAGCLIP_NOTIFY=1 {self.prefix}/bin/tagclip %F")
        self.assertEqual(entry["Terminal"], "false")
        # The icon the entry names is installed where icon themes look, in
        # the sizes it is drawn for.
        for size in (16, 24, 256):
            icon = (self.prefix / f"share/icons/hicolor/{size}x{size}/apps" /
                    (entry["Icon"] + ".png")).read_bytes()
            self.assertEqual(icon[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", icon[16:24]), (size, size))
        # Listed in menus and in Open With > Other Application, for no type.
        for key in ("MimeType", "NoDisplay", "Hidden"):
            self.assertNotIn(key, entry)

    def test_small_icons_show_the_tag_apart_on_its_paper(self):
        # Chromium draws each icon at its own size; its pixels are read back.
        icons = {size: self.prefix / f"share/icons/hicolor/{size}x{size}/apps"
                 "/tagclip.png" for size in (16, 24)}
        page = self.dir / "icons.html"
        page.write_text("<canvas id=c></canvas><pre id=result></pre><script>"
                        "const out = {}; let left = %d;" % len(icons) +
                        "".join(
            "{const i = new Image(); i.onload = () => {"
            "const c = document.getElementById('c'); c.width = c.height = %d;"
            "const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
            "out[%d] = Array.from(g.getImageData(0, 0, %d, %d).data);"
            "if (--left == 0) document.getElementById('result').textContent"
            " = JSON.stringify(out);};"
            "i.src = 'data:image/png;base64,%s';}" % (
                size, size, size, size,
                base64.b64encode(path.read_bytes()).decode())
            for size, path in icons.items()) + "</script>")
        drawn = load(page)
        for size in icons:
            with self.subTest(size=size):
                data = drawn[str(size)]
                rows = [[tuple(data[(y * size + x) * 4:(y * size + x) * 4 + 3])
                         for x in range(size)] for y in range(size)]
                blue = [[b > r + 60 for r, g, b in row] for row in rows]
                tag_rows = [y for y in range(size) if any(blue[y])]
                self.assertGreaterEqual(len(tag_rows), size // 3)
                for y in tag_rows:
                    # Two strokes in every row of the tag, white paper between.
                    xs = [x for x in range(size) if blue[y][x]]
                    gap = [x for x in range(xs[0], xs[-1] + 1)
                           if min(rows[y][x]) > 200]
                    self.assertTrue(gap and xs[0] < gap[0] and
                                    gap[-1] < xs[-1], (y, rows[y]))
                    self.assertTrue(all(not blue[y][x] for x in
                                        range(gap[0], gap[-1] + 1)))
                # The board at a lower corner: brown, red above green above
                # blue.
                r, g, b = rows[size - 3][2]
                self.assertTrue(r > g > b, (r, g, b))
                # Sharp edges: a pixel is partly transparent only where the
                # board's corners are rounded, two pixels at most from a
                # corner of the board (the clip stands above it).
                alpha = [[data[(y * size + x) * 4 + 3] for x in range(size)]
                         for y in range(size)]
                drawn_at = [(x, y) for y in range(size) for x in range(size)
                            if alpha[y][x]]
                left = min(x for x, _ in drawn_at)
                right = max(x for x, _ in drawn_at)
                top = min(y for x, y in drawn_at if x in (left, right))
                bottom = max(y for _, y in drawn_at)
                soft = [(x, y) for x, y in drawn_at if alpha[y][x] < 255]
                for x, y in soft:
                    self.assertTrue(
                        min(x - left, right - x) < 2 and
                        min(y - top, bottom - y) < 2, (x, y, soft))

    def test_never_the_default_opener_for_the_user(self):
        # The user's desktop database made as a desktop makes it (in a copy
        # of the tree), and the desktops' questions asked of it alone.
        share = self.dir / "share"
        shutil.copytree(self.prefix / "share", share)
        subprocess.run(["update-desktop-database", str(share / "applications")],
                       check=True, timeout=60)
        self.assertNotIn(
            "tagclip", (share / "applications/mimeinfo.cache").read_text())
        empty = self.dir / "empty"
        empty.mkdir()
        for desktop in ("GNOME", "KDE", "XFCE"):
            env = dict(os.environ, HOME=str(self.dir), XDG_DATA_HOME=str(share),
                       XDG_DATA_DIRS=str(empty), XDG_CONFIG_HOME=str(empty),
                       XDG_CONFIG_DIRS=str(empty),
                       XDG_CURRENT_DESKTOP=desktop)
            env.pop("KDE_SESSION_VERSION", None)
            for kind in TYPES:
                with self.subTest(desktop=desktop, type=kind):
                    xdg = subprocess.run(["xdg-mime", "query", "default", kind],
                                         env=env, capture_output=True,
                                         text=True, timeout=60)
                    self.assertEqual(xdg.stdout, "")
                    gio = subprocess.run(["gio", "mime", kind], env=env,
                                         capture_output=True, text=True,
                                         timeout=60)
                    self.assertEqual(gio.returncode, 0, gio.stderr)
                    self.assertNotIn("tagclip", gio.stdout)

    def test_removed_by_the_readmes_commands(self):
        # Installed again for one user, then taken out as README.md says.
        home = self.dir / "home"
        local = home / ".local"
        build = env_path("TAGCLIP_BUILD")
        subprocess.run([str(env_path("TAGCLIP_CMAKE")), "--install",
                        str(build), "--prefix", str(local)], check=True,
                       timeout=120, stdout=subprocess.DEVNULL)
        (local / "share/applications/other.desktop").write_text("kept")
        subprocess.run(
            "xargs -d '\\n' rm -f < install_manifest.txt && rmdir "
            "~/.local/share/tagclip/* ~/.local/share/tagclip "
            "~/.local/share/doc/tagclip", shell=True, cwd=build,
            env=dict(os.environ, HOME=str(home)), check=True, timeout=60)
        self.assertEqual([str(p.relative_to(local)) for p in local.rglob("*")
                          if not p.is_dir()],
                         ["share/applications/other.desktop"])
        self.assertEqual([p for p in local.rglob("*tagclip*")], [])

    def test_readmes_build_commands_need_no_test_tools(self):
        # The build line both READMEs give, in a build tree of its own, with
        # GoogleTest and Python hidden as on a machine without them.
        source = Path(__file__).parents[2]
        lines = {readme: [line.strip() for line in
                          (source / readme).read_text().splitlines()
                          if line.startswith("    cmake --preset linux")]
                 for readme in ("README.md", "README.ja.md")}
        self.assertEqual(lines["README.ja.md"], lines["README.md"])
        self.assertEqual(len(lines["README.md"]), 1, lines)
        tree = self.dir / "build"
        hidden = ("-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "
                  "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON")
        cmake = str(env_path("TAGCLIP_CMAKE"))
        line = lines["README.md"][0].replace(
            "cmake --preset linux", f"{cmake} --preset linux -B {tree} {hidden}"
        ).replace("cmake --build build/linux", f"{cmake} --build {tree}")
        r = subprocess.run(line, shell=True, cwd=source, capture_output=True,
                           text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue((tree / "tagclip").is_file())
        # Asking for the tests there still fails, and says how to do without.
        r = subprocess.run(f"{cmake} -B {tree} -DBUILD_TESTING=ON", shell=True,
                           cwd=source, capture_output=True, text=True,
                           timeout=600)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("-DBUILD_TESTING=OFF", r.stderr)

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
        # Each names the program by the path it was installed at.
        command = f"env TAGCLIP_NOTIFY=1 {self.prefix}/bin/tagclip %F"
        self.assertEqual(dolphin["Desktop Action tagclip"]["Exec"], command)
        nemo = desktop_entry(
            self.prefix / "share/nemo/actions/tagclip.nemo_action")
        self.assertEqual(nemo["Nemo Action"]["Exec"], command)
        self.assertEqual(nemo["Nemo Action"]["Dependencies"],
                         f"{self.prefix}/bin/tagclip;")
        self.assertEqual(nemo["Nemo Action"]["Selection"], "notnone")
        thunar = ET.parse(self.prefix / "share/tagclip/thunar/tagclip.uca.xml")
        self.assertEqual(thunar.find("action/command").text, command)
        self.assertIsNotNone(thunar.find("action/image-files"))
        self.assertIsNotNone(thunar.find("action/other-files"))

    def test_a_prefix_with_a_blank_is_named_in_quotes_and_works(self):
        prefix = self.dir / "my home/.local"
        subprocess.run([str(env_path("TAGCLIP_CMAKE")), "--install",
                        str(env_path("TAGCLIP_BUILD")), "--prefix",
                        str(prefix)], check=True, timeout=120,
                       stdout=subprocess.DEVNULL)
        program = f"{prefix}/bin/tagclip"
        launcher = prefix / "share/applications/tagclip.desktop"
        self.assertEqual(desktop_entry(launcher)["Desktop Entry"]["Exec"],
                         f'env TAGCLIP_NOTIFY=1 "{program}" %F')
        r = subprocess.run(["desktop-file-validate", str(launcher)],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        script = prefix / "share/tagclip/nautilus/tagclip"
        self.assertEqual(script.read_text().splitlines()[-1],
                         f"exec env TAGCLIP_NOTIFY=1 '{program}' \"$@\"")
        # Started as a desktop starts it, and as Nautilus runs the script.
        for start in (["gio", "launch", str(launcher)], [str(script)]):
            with self.subTest(start[0]):
                archive = self.make(f"site/{len(start)}/a.zip", b"12")
                xclip_write(self.xvfb.display, b"before")
                subprocess.run([*start, str(archive)], env=self.env(),
                               check=True, timeout=60)
                expected = (HREF.format(str(len(start)), "a.zip", "a.zip",
                                        "2") + "\r\n").encode()
                self.assertEqual(
                    clipboard_once_it_holds(self.xvfb.display, expected),
                    expected)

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
        # The line that undoes an association made by hand, as the READMEs
        # give it.
        source = Path(__file__).parents[2]
        undo = [line.strip() for line in
                (source / "README.md").read_text().splitlines()
                if line.startswith("    ") and "mimeapps.list" in line]
        self.assertEqual(len(undo), 1, undo)
        self.assertIn(undo[0], page)

    def test_example_settings_file_works_and_keeps_its_remarks(self):
        example = self.prefix / "share/doc/tagclip/tagclip.ini.example"
        self.config.mkdir()
        ini = self.config / "tagclip.ini"
        shutil.copy(example, ini)
        pdf = self.make("site/docs/guide.pdf", b"%PDF")
        r = subprocess.run([self.prefix / "bin/tagclip", str(pdf)],
                           env=self.env(),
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
