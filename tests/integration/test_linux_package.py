"""The Debian package: made as the release command makes it, checked by
lintian, installed with apt-get on a fresh Debian 12 system (a chroot made
with debootstrap, kept under the build tree between runs) and used there by
a user on files given by relative names; a desktop there never takes it
for the default opener of a file, and what Thunar's chooser associates
by hand the READMEs' line undoes. On the same fresh system, the install
step of the test command (scripts/deps test) brings every tool the tests
start."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import uuid
from pathlib import Path

from clipboard_wait import clipboard_once_it_holds
from file_types import TYPES
from harness import Xvfb, alive_with, env_path, gone, screenshot
from pictures import copy_fixtures, fixtures
from settings_file import SETTINGS, entries

SOURCE = Path(__file__).resolve().parents[2]
SUITE = "bookworm"
HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'
# A picture viewer whose desktop file sorts after the launcher's.
VIEWER = f"""[Desktop Entry]
Type=Application
Name=Z Viewer
Exec=/bin/true %f
MimeType={";".join(TYPES)};
"""
# The desktops as xdg-mime tells them apart.
DESKTOPS = ["GNOME", "KDE", "XFCE"]
# The row the default GTK theme (Adwaita) marks as selected.
SELECTED_ROW = (53, 132, 228)


def wait_for(what, probe, timeout=60):
    """What `probe` gives once it gives something, within `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within {timeout} s")
        time.sleep(0.1)


def debian_mirror():
    """The Debian archive this machine's apt reaches, for the suite."""
    if os.environ.get("TAGCLIP_DEBIAN_MIRROR"):
        return os.environ["TAGCLIP_DEBIAN_MIRROR"]
    sources = [Path("/etc/apt/sources.list")]
    sources += sorted(Path("/etc/apt/sources.list.d").glob("*"))
    for path in sources:
        if not path.is_file():
            continue
        text = path.read_text(errors="replace")
        # One-line form: deb URI SUITE COMPONENTS...
        for m in re.finditer(r"(?m)^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+(\S+)\s",
                             text):
            if m[2] == SUITE:
                return m[1]
        # deb822 form: stanzas of URIs and Suites.
        for stanza in re.split(r"\n\s*\n", text):
            uris = re.search(r"(?mi)^URIs:\s*(\S+)", stanza)
            suites = re.search(r"(?mi)^Suites:(.*)$", stanza)
            if uris and suites and SUITE in suites[1].split():
                return uris[1]
    raise RuntimeError(f"no Debian mirror for {SUITE} in the apt sources")


def base_system(cache):
    """A tar of a minimal Debian 12, made once with debootstrap."""
    tar = cache / "debian12-minbase.tar"
    if tar.exists():
        return tar
    cache.mkdir(parents=True, exist_ok=True)
    root = Path(tempfile.mkdtemp(prefix="debootstrap-", dir=cache))
    try:
        subprocess.run(["debootstrap", "--variant=minbase", SUITE, str(root),
                        debian_mirror()], check=True, timeout=1200,
                       stdout=subprocess.DEVNULL)
        partial = tar.with_suffix(".partial")
        subprocess.run(["tar", "-C", str(root), "-cf", str(partial), "."],
                       check=True, timeout=600)
        partial.rename(tar)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return tar


def readme_line(word):
    """The one command line both READMEs give that holds `word`."""
    found = {readme: [line.strip() for line in
                      (SOURCE / readme).read_text().splitlines()
                      if line.startswith("    ") and word in line]
             for readme in ("README.md", "README.ja.md")}
    if found["README.md"] != found["README.ja.md"] or \
            len(found["README.md"]) != 1:
        raise AssertionError(f"one command with {word} in each README: "
                             f"{found}")
    return found["README.md"][0]


class Chroot:
    """A fresh Debian system in a folder, with /proc, for the life of the
    object; everything it holds is removed at the end."""

    def __init__(self, tar, folder):
        self.root = folder
        self.root.mkdir()
        subprocess.run(["tar", "-C", str(self.root), "-xpf", str(tar)],
                       check=True, timeout=600)
        # The folder debootstrap filled was a private temporary one.
        self.root.chmod(0o755)
        shutil.copy("/etc/resolv.conf", self.root / "etc/resolv.conf")
        subprocess.run(["mount", "-t", "proc", "proc",
                        str(self.root / "proc")], check=True, timeout=60)

    def run(self, command, user=None, cwd="/", env=None, check=True,
            timeout=600):
        """`command` (a shell line) inside, as root or as `user`."""
        clean = {"PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
                 "LANG": "C.UTF-8", "DEBIAN_FRONTEND": "noninteractive"}
        clean.update(env or {})
        chroot = ["chroot"]
        if user:
            chroot.append(f"--userspec={user}:{user}")
        line = f"cd {cwd} && {command}"
        return subprocess.run(
            [*chroot, str(self.root), "/usr/bin/env", "-i",
             *[f"{k}={v}" for k, v in clean.items()], "/bin/sh", "-c", line],
            capture_output=True, timeout=timeout, check=check)

    def close(self):
        subprocess.run(["umount", str(self.root / "proc")], timeout=60)
        shutil.rmtree(self.root, ignore_errors=True)


# What the tests and their build start or read, by the path this machine
# has it at; the package that holds it here is the one a fresh system needs.
TEST_NEEDS = [
    # The builds: native, both Windows architectures, the fuzz target.
    "cmake", "ninja", "g++", "clang++", "clang-format",
    "i686-w64-mingw32-g++", "x86_64-w64-mingw32-g++", "pkg-config",
    "/usr/include/gtest/gtest.h", "/usr/include/gmock/gmock.h",
    "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a",
    # The tests' own language, and the release test's clones.
    "/usr/bin/python3", "git",
    # The Windows programs under Wine, 32-bit loader included.
    "wine", "wineserver", "wineboot", "/usr/lib/wine/wine",
    # The clipboard, the display and the desktop's services.
    "Xvfb", "xauth", "xclip", "xsel", "wl-copy", "wl-paste", "notify-send",
    "dunst", "dbus-daemon", "dbus-send", "gio", "update-desktop-database",
    "desktop-file-validate", "update-mime-database", "man",
    # Pages and pictures as the browser shows them, Japanese included.
    "chromium", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    # Locales, file attributes, processors and privileges of a run.
    "locale", "localedef", "chattr", "taskset", "setpriv",
    # The packages and the fresh system they are tried on.
    "dpkg-buildflags", "dpkg-shlibdeps", "dpkg-deb", "lintian",
    "debootstrap", "sha256sum",
]
# The locales the tests run the programs in.
TEST_LOCALES = ["ja_JP.UTF-8 UTF-8", "en_US.UTF-8 UTF-8"]


def owners(need):
    """The packages that hold `need` (a command, a path, or a path pattern)
    on this machine."""
    if need.startswith("/"):
        paths = glob.glob(need)
    else:
        found = shutil.which(need)
        paths = [found] if found else []
    for path in paths:
        # The name a package installed it by, or the file a link leads to.
        for name in (path, os.path.realpath(path)):
            r = subprocess.run(["dpkg-query", "-S", name],
                               capture_output=True, text=True, timeout=60)
            if r.returncode == 0:
                return {p.strip() for line in r.stdout.splitlines()
                        for p in line.rpartition(": ")[0].split(",")}
    raise RuntimeError(f"{need}: not on this machine, or in no package")


def without_native_arch(package):
    return package.removesuffix(":amd64").removesuffix(":all")


class FreshMachineTest(unittest.TestCase):
    """The install step of the README's test command on a fresh Debian 12:
    apt-get, told to only show what it would do, resolves every name
    scripts/deps asks for, and what it would install, with what the fresh
    system has, holds every tool the tests start."""

    def test_the_install_step_brings_every_tool_the_tests_need(self):
        build = env_path("TAGCLIP_BUILD")
        tar = base_system(build / "debian12")
        work = Path(tempfile.mkdtemp(prefix="tagclip-deps-"))
        root = Chroot(tar, work / "root")
        try:
            shutil.copy(SOURCE / "scripts/deps", root.root / "tmp/deps")
            r = root.run("/tmp/deps --simulate test", check=False,
                         timeout=900)
            out = r.stdout.decode(errors="replace")
            self.assertEqual(r.returncode, 0,
                             out + r.stderr.decode(errors="replace"))
            # apt-get names each package it would unpack "Inst NAME ...".
            planned = {without_native_arch(m[1])
                       for m in re.finditer(r"(?m)^Inst (\S+)", out)}
            there = {without_native_arch(p) for p in root.run(
                "dpkg-query -W -f '${binary:Package}\n'").stdout.decode()
                .split()}
            for need in TEST_NEEDS:
                with self.subTest(need=need):
                    held_by = {without_native_arch(p) for p in owners(need)}
                    self.assertTrue(held_by & (planned | there),
                                    f"{need} comes with {held_by}")
            for name in TEST_LOCALES:
                self.assertIn(f'"{name}"', out)
        finally:
            root.close()
            shutil.rmtree(work, ignore_errors=True)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        build = env_path("TAGCLIP_BUILD")
        cls.work = Path(tempfile.mkdtemp(prefix="tagclip-package-"))
        cls.dist = cls.work / "dist"
        subprocess.run(
            [str(SOURCE / "packaging/linux/make-package"), str(cls.dist)],
            env=dict(os.environ,
                     TAGCLIP_PACKAGE_BUILD=str(build / "package")),
            check=True, timeout=600, stdout=subprocess.DEVNULL)
        debs = glob.glob(str(cls.dist / "tagclip_*.deb"))
        if len(debs) != 1:
            raise RuntimeError(f"expected one package, found {debs}")
        cls.deb = Path(debs[0])
        cls.tar = base_system(build / "debian12")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name],
                              capture_output=True, text=True, check=True,
                              timeout=60).stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "tagclip")
        self.assertEqual(self.field("Section"), "web")
        self.assertEqual(self.field("Priority"), "optional")
        depends = [d.strip() for d in self.field("Depends").split(",")]
        self.assertIn("xclip | xsel | wl-clipboard", depends)
        self.assertEqual(self.field("Recommends"), "libnotify-bin")
        self.assertTrue(any(d.startswith("libc6 (>=") for d in depends),
                        depends)
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 2)
        self.assertTrue(all(len(line) <= 80 for line in description))

    def test_lintian_finds_no_error(self):
        r = subprocess.run(["lintian", "--fail-on", "error", str(self.deb)],
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"(?m)^E: ")

    def test_installed_on_a_fresh_system_and_used_on_relative_names(self):
        root = Chroot(self.tar, self.work / "root")
        xvfb = Xvfb()
        try:
            shutil.copy(self.deb, root.root / "tmp")
            root.run("apt-get update -qq")
            r = root.run(f"apt-get install -y ./{self.deb.name}", cwd="/tmp")
            self.assertIn(b"Setting up tagclip", r.stdout)
            # The first clipboard tool the package names comes with it.
            self.assertEqual(root.run("command -v tagclip; command -v xclip")
                             .stdout,
                             b"/usr/bin/tagclip\n/usr/bin/xclip\n")
            root.run("useradd --create-home user")

            home = root.root / "home/user"
            site = home / "site"
            (site / "files").mkdir(parents=True)
            (site / "files/report.zip").write_bytes(b"z" * 1234)
            name, width, height, _ = next(f for f in fixtures()
                                          if f[0].endswith(".png"))
            copy_fixtures(site / "pics", [name])
            root.run("chown -R user:user /home/user")

            # A fresh system knows only the C locale: no thousands
            # separator. X clients reach the display through its abstract socket,
            # which a chroot shares.
            r = root.run(f"tagclip {name} ../files/report.zip missing.zip",
                         user="user", cwd="/home/user/site/pics",
                         env={"HOME": "/home/user",
                              "DISPLAY": xvfb.display})
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (0, b"", b""))
            expected = (
                f'<p>\r\n<br><img src="pics/{name}" width={width} '
                f'height={height}>\r\n' +
                HREF.format("files", "report.zip", "report.zip", "1234") +
                "\r\n").encode()
            self.assertEqual(clipboard_once_it_holds(xvfb.display, expected),
                             expected)

            ini = home / ".config/tagclip.ini"
            self.assertEqual(
                [e for e in entries(ini.read_bytes(), "utf-8")
                 if e[0] in ("href", "img", "video")], SETTINGS)
            owner = root.run("stat -c %U /home/user/.config/tagclip.ini")
            self.assertEqual(owner.stdout, b"user\n")
            self.assertFalse((root.root / "usr/bin/tagclip.ini").exists())

            root.run("apt-get remove -y --purge tagclip")
            self.assertFalse((root.root / "usr/bin/tagclip").exists())
            self.assertFalse(
                (root.root / "usr/share/applications/tagclip.desktop")
                .exists())
        finally:
            xvfb.close()
            root.close()

    def default_openers(self, root):
        """{(desktop, type): (what xdg-mime names, what gio names)} for a
        user of `root`."""
        found = {}
        for desktop in DESKTOPS:
            for kind in TYPES:
                env = {"HOME": "/home/user", "XDG_CURRENT_DESKTOP": desktop}
                xdg = root.run(f"xdg-mime query default {kind}", user="user",
                               env=env, check=False)
                gio = root.run(f"gio mime {kind}", user="user", env=env)
                found[(desktop, kind)] = (xdg.stdout.decode().strip(),
                                          gio.stdout.decode())
        return found

    @staticmethod
    def user_list(root):
        return (root.root / "home/user/.config/mimeapps.list").read_text()

    def choose_in_thunar(self, root, display, case):
        """Opens a picture of the user's with tagclip through Thunar's
        "Open With Other Application" dialog, "Use as default" left off,
        as a user does with the keyboard; a screenshot of the dialog goes to
        screenshots/thunar-chooser-`case`.png in the build tree."""
        home = root.root / "home/user"
        name = next(f[0] for f in fixtures() if f[0].endswith(".png"))
        copy_fixtures(home / "pics", [name])
        (home / ".config/mimeapps.list").unlink(missing_ok=True)
        root.run("chown -R user:user /home/user")
        # Every process of this session carries the marker: Thunar, the
        # settings daemon the bus starts for it, what Thunar opens.
        marker = f"TAGCLIP_CHOOSER={uuid.uuid4()}"
        env = {"HOME": "/home/user", "DISPLAY": display,
               "XDG_CURRENT_DESKTOP": "XFCE", "LANG": "C.UTF-8",
               "PATH": "/usr/bin:/bin"}
        (root.root / "tmp/bus").unlink(missing_ok=True)
        session = subprocess.Popen(
            ["chroot", "--userspec=user:user", str(root.root),
             "/usr/bin/env", "-i", *[f"{k}={v}" for k, v in env.items()],
             marker, "dbus-run-session", "--", "/bin/sh", "-c",
             'echo "$DBUS_SESSION_BUS_ADDRESS" >/tmp/bus.new && '
             'mv /tmp/bus.new /tmp/bus && exec thunar --daemon'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            bus = wait_for("session bus", lambda: (root.root / "tmp/bus")
                           .exists() and (root.root / "tmp/bus")
                           .read_text().strip())
            env["DBUS_SESSION_BUS_ADDRESS"] = bus

            def run(command, check=True):
                return root.run(command, user="user", env=env, check=check,
                                timeout=60)

            wait_for("Thunar on the bus", lambda: b"true" in run(
                "gdbus call --session --dest org.freedesktop.DBus "
                "--object-path /org/freedesktop/DBus --method "
                "org.freedesktop.DBus.NameHasOwner org.xfce.FileManager")
                .stdout)
            # What the file's context menu item opens: the chooser that
            # opens the file, its "Use as default" box not ticked.
            run("gdbus call --session --dest org.xfce.FileManager "
                "--object-path /org/xfce/FileManager --method "
                "org.xfce.FileManager.DisplayApplicationChooserDialog "
                f"file:///home/user/pics/{name} true false {display} ''")
            window = wait_for("Open With dialog", lambda: run(
                "xdotool search --onlyvisible --name '^Open With$'",
                check=False).stdout.split())
            self.assertEqual(len(window), 1, window)
            window = window[0].decode()
            # Typing in the list finds the row by its name.
            run(f"xdotool windowfocus --sync {window} "
                "type --delay 30 tagclip")
            shot = env_path("TAGCLIP_BUILD") / \
                f"screenshots/thunar-chooser-{case}.png"
            wait_for("tagclip row selected", lambda: sum(
                row.count(SELECTED_ROW) for row in screenshot(display, shot))
                > 2000)
            run("xdotool key Return")
            wait_for("dialog closed", lambda: run(
                "xdotool search --onlyvisible --name '^Open With$'",
                check=False).returncode == 1)
            wait_for("association written",
                     lambda: (home / ".config/mimeapps.list").exists() and
                     "tagclip" in self.user_list(root))
            run("thunar --quit")
            session.wait(60)
        finally:
            if session.poll() is None:
                session.kill()
                session.wait()
            for pid in alive_with(marker.encode()):
                try:
                    os.kill(pid, 15)
                except ProcessLookupError:
                    continue
                self.assertTrue(gone(pid), pid)

    def undo_and_check(self, root, opener):
        """With tagclip GIO's opener of pictures, runs the READMEs' undo line
        as the user, then checks that no opener is tagclip and xdg-mime
        names `opener` for pictures."""
        env = {"HOME": "/home/user", "XDG_CURRENT_DESKTOP": "XFCE"}
        gio = root.run("gio mime image/png", user="user", env=env)
        self.assertRegex(gio.stdout.decode(),
                         r"Default application for .*: tagclip\.desktop")
        root.run(readme_line("mimeapps.list"), user="user", env=env)
        self.assertNotIn("tagclip", self.user_list(root))
        for kind in ("image/png", "image/gif"):
            xdg = root.run(f"xdg-mime query default {kind}", user="user",
                           env=env, check=False)
            self.assertEqual(xdg.stdout.decode().strip(), opener)
            gio = root.run(f"gio mime {kind}", user="user", env=env)
            self.assertNotIn("tagclip", gio.stdout.decode())

    def test_never_the_default_opener_with_or_without_a_viewer(self):
        root = Chroot(self.tar, self.work / "root-desktop")
        xvfb = Xvfb()
        try:
            shutil.copy(self.deb, root.root / "tmp")
            root.run("apt-get update -qq")
            # What a desktop asks for the opener of a file: xdg-utils, GIO,
            # and the desktop database the package's trigger updates; and
            # Thunar's own chooser, driven by xdotool on a session bus.
            root.run("apt-get install -y --no-install-recommends xdg-utils "
                     "libglib2.0-bin desktop-file-utils shared-mime-info "
                     "thunar dbus-daemon xdotool")
            root.run(f"apt-get install -y ./{self.deb.name}", cwd="/tmp")
            root.run("useradd --create-home user")
            applications = root.root / "usr/share/applications"
            # The launcher is there, for menus and Open With > Other
            # Application, and no desktop's own list names it.
            self.assertTrue((applications / "tagclip.desktop").exists())
            for lists in ("usr/share/applications", "etc/xdg",
                          "home/user/.config", "home/user/.local/share"):
                for path in (root.root / lists).rglob("*mimeapps.list"):
                    self.assertNotIn(b"tagclip", path.read_bytes(), path)

            for (desktop, kind), (xdg, gio) in \
                    self.default_openers(root).items():
                with self.subTest(viewer=None, desktop=desktop, type=kind):
                    self.assertEqual(xdg, "")
                    self.assertNotIn("tagclip", gio)

            # Thunar's "Open With Other Application" on a picture, tagclip
            # chosen, "Use as default" left off: with no viewer it makes
            # tagclip the default; the READMEs' line undoes it.
            self.choose_in_thunar(root, xvfb.display, "no-viewer")
            self.assertRegex(self.user_list(root),
                             r"\[Default Applications\]\n"
                             r"image/png=tagclip\.desktop\n")
            self.undo_and_check(root, "")

            (applications / "zviewer.desktop").write_text(VIEWER)
            root.run("update-desktop-database /usr/share/applications")
            for (desktop, kind), (xdg, gio) in \
                    self.default_openers(root).items():
                with self.subTest(viewer="zviewer", desktop=desktop,
                                  type=kind):
                    self.assertEqual(xdg, "zviewer.desktop")
                    self.assertRegex(gio, r"Default application for "
                                     r".*: zviewer\.desktop")
                    self.assertNotIn("tagclip", gio)
            # The desktop database names it for no type.
            self.assertNotIn(
                "tagclip", (applications / "mimeinfo.cache").read_text())

            # With a viewer there, the chooser only adds an association.
            self.choose_in_thunar(root, xvfb.display, "viewer")
            text = self.user_list(root)
            self.assertRegex(text, r"\[Added Associations\]\n"
                             r"image/png=tagclip\.desktop;")
            self.assertNotRegex(text, r"\[Default Applications\]\n"
                                r"image/png=tagclip")
            self.undo_and_check(root, "zviewer.desktop")

            # Associations made by hand, with tagclip before or after the
            # viewer and for a second type, are undone by the same line.
            config = root.root / "home/user/.config"
            made_by_hand = {
                "added": "[Added Associations]\n"
                         "image/png=tagclip.desktop;zviewer.desktop;\n",
                "default": "[Default Applications]\n"
                           "image/png=tagclip.desktop\n"
                           "[Added Associations]\n"
                           "image/png=tagclip.desktop;\n"
                           "image/gif=zviewer.desktop;tagclip.desktop;\n",
            }
            root.run("mkdir -p /home/user/.config", user="user")
            for case, text in made_by_hand.items():
                with self.subTest(made_by_hand=case):
                    (config / "mimeapps.list").write_text(text)
                    root.run("chown user:user /home/user/.config/mimeapps.list")
                    self.undo_and_check(root, "zviewer.desktop")
        finally:
            xvfb.close()
            root.close()


if __name__ == "__main__":
    unittest.main()
