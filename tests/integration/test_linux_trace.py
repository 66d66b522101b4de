"""The Linux program's trace (TAGCLIP_TRACE=1): one line on standard error
for the settings file, for each argument and for the clipboard, and nothing
without it."""

import errno
import os
import shutil
import subprocess
import unittest

from clipboard_wait import clipboard_once_it_holds
from harness import WESTERN, LinuxProgramTestCase, linux_env, xclip_write
from pictures import copy_fixtures, fixtures


HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'
IMG = '<p>\r\n<br><img src="pics/{}" width={} height={}>'


NO_WAYLAND = ("tagclip: clipboard: wl-copy: not tried: no Wayland display "
              "(WAYLAND_DISPLAY not set)")


def error(number):
    return f"(error {number}: {os.strerror(number)})"


def first_words(tool, env):
    """How a clipboard tool, run by itself on a text, ends and the first line
    of what it says on standard error."""
    argv = tool.split()
    r = subprocess.run(argv, executable=shutil.which(argv[0]), input=b"x",
                       env=env, capture_output=True, timeout=30)
    return r.returncode, r.stderr.decode().splitlines()[0]


class LinuxTraceTest(LinuxProgramTestCase):
    def setUp(self):
        super().setUp()
        self.config = self.dir / "config"
        self.ini = self.config / "tagclip.ini"
        # Every folder open to the unprivileged user of one case.
        self.dir.chmod(0o755)

    def run_tagclip(self, *args, trace="1", user=None, cwd=None, **env):
        env = linux_env(self.xvfb.display, WESTERN,
                        **{"XDG_CONFIG_HOME": str(self.config), **env})
        if trace is not None:
            env["TAGCLIP_TRACE"] = trace
        command = [str(self.exe), *map(str, args)]
        if user:
            command = ["setpriv", f"--reuid={user}", "--regid=nogroup",
                       "--clear-groups", *command]
        r = subprocess.run(command, env=env, cwd=cwd or self.dir,
                           capture_output=True, timeout=30)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        # Names that are not UTF-8 come back as os.fsdecode gives them.
        return r.stderr.decode("utf-8", "surrogateescape").splitlines()

    def settings_line(self, outcome, path=None):
        return f'tagclip: settings file "{path or self.ini}": {outcome}'

    def test_a_line_for_each_argument_in_order(self):
        name, width, height, _ = next(f for f in fixtures()
                                      if f[0].endswith(".png"))
        copy_fixtures(self.dir / "pics", [name])
        self.make("files/a.zip", b"12")
        self.make("pics/broken.png", b"no picture")
        self.make("pics/photo.webp")
        self.make("files/README")
        (self.dir / "files/folder.zip").mkdir()
        os.mkfifo(self.dir / "files/pipe.zip")
        cases = [
            ("files/a.zip", "taken as href"),
            (f"pics/{name}", f"taken as img, measured {width}x{height}"),
            ("pics/broken.png", "taken as img, measured 0x0: no picture "
             "header it can read (an unknown format, or damaged)"),
            ("pics/photo.webp", 'skipped: no listed kind (extension ".webp" '
             "is in neither Extention list)"),
            ("files/README", "skipped: no listed kind (no extension)"),
            ("files/missing.zip", f"skipped: missing {error(errno.ENOENT)}"),
            ("files/a.zip/inside.zip",
             f"skipped: missing {error(errno.ENOTDIR)}"),
            ("files/folder.zip", "skipped: a folder"),
            ("files/pipe.zip", "skipped: not a plain file"),
        ]
        lines = self.run_tagclip(*[path for path, _ in cases])
        text = clipboard_once_it_holds(self.xvfb.display, (
            HREF.format("files", "a.zip", "a.zip", "2") + "\r\n" +
            IMG.format(name, width, height) + "\r\n" +
            IMG.format("broken.png", 0, 0) + "\r\n").encode())
        self.assertEqual(lines, [
            self.settings_line("not there, defaults; written"),
            *[f'tagclip: "{path}": {what}' for path, what in cases],
            NO_WAYLAND,
            f"tagclip: clipboard: 3 snippets, {len(text)} bytes, taken by "
            "xclip",
        ])

    def test_a_picture_that_cannot_be_opened_says_why(self):
        # Read permission stops only a user without privileges.
        locked = self.make("pics/locked.png", b"\x89PNG")
        locked.chmod(0)
        self.config.mkdir(mode=0o777)
        lines = self.run_tagclip(locked, user="nobody")
        self.assertEqual(lines[1], f'tagclip: "{locked}": taken as img, '
                         f"measured 0x0: cannot be opened "
                         f"{error(errno.EACCES)}")

    def test_names_it_cannot_handle_say_why(self):
        # Too long for the system (a component over 255 bytes, a path over
        # 4096), a folder the user may not search, a loop of links; and
        # names that are not UTF-8, which only the URL forms keep whole.
        self.make("locked/a.zip").parent.chmod(0)
        (self.dir / "loop.zip").symlink_to("loop.zip")
        latin1 = os.fsdecode(b"d/caf\xe9.zip")
        self.make(latin1)
        shift_jis = os.fsdecode(b"\x83\x5c/a.zip")
        self.make(shift_jis)
        long_name = "d/" + "n" * 256 + ".zip"
        deep = "d/" * 2100 + "a.zip"
        not_utf8 = ("not UTF-8: the URL forms give its other bytes as %XX; "
                    "the other forms keep them, which a page or editor "
                    "shows as U+FFFD")
        cases = [
            (long_name, [f"skipped: missing {error(errno.ENAMETOOLONG)}"]),
            (deep, [f"skipped: missing {error(errno.ENAMETOOLONG)}"]),
            ("locked/a.zip", [f"skipped: missing {error(errno.EACCES)}"]),
            ("loop.zip", [f"skipped: missing {error(errno.ELOOP)}"]),
            (latin1, ["taken as href", not_utf8]),
            (shift_jis, ["taken as href", not_utf8]),
        ]
        self.config.mkdir(mode=0o777)
        lines = self.run_tagclip(*[path for path, _ in cases], user="nobody")
        # The settings line first, the clipboard's own lines last.
        files = [line for line in lines[1:]
                 if not line.startswith("tagclip: clipboard: ")]
        # The Shift_JIS name's lead byte 0x83 is a C1 control to an 8-bit
        # terminal: written as an escape.
        shown = {shift_jis: "\\x83\\/a.zip"}
        self.assertEqual(files, [
            f'tagclip: "{shown.get(path, path)}": {what}'
            for path, whats in cases for what in whats])

    def test_settings_file_read_written_or_not(self):
        self.assertEqual(self.run_tagclip(), [
            self.settings_line("not there, defaults; written"),
            "tagclip: clipboard: no snippet made, left as it was"])
        self.assertEqual(self.run_tagclip()[0], self.settings_line(
            "read; left as it was (nothing to change)"))
        self.ini.write_text("[href]\nExtention=.RAR;\n")
        self.assertEqual(self.run_tagclip()[0],
                         self.settings_line("read; written"))
        # A configuration folder that is a file cannot hold the settings.
        blocked = self.make("blocked", b"")
        self.assertEqual(
            self.run_tagclip(XDG_CONFIG_HOME=str(blocked))[0],
            self.settings_line(
                "not there, defaults; not written "
                f"{error(errno.ENOTDIR)}", blocked / "tagclip.ini"))
        beside = self.exe.parent / "tagclip.ini"
        beside.write_bytes(b"")
        self.assertEqual(self.run_tagclip()[0],
                         self.settings_line("read; written", beside))

    def test_which_clipboard_tool_took_the_text(self):
        path = self.make("d/a.zip")
        folder = self.dir / "tools"
        folder.mkdir()
        (folder / "xsel").symlink_to(shutil.which("xsel"))
        cases = {
            "xclip": ({}, "taken by xclip"),
            "xsel": (dict(PATH=str(folder)), "taken by xsel"),
        }
        for name, (env, outcome) in cases.items():
            with self.subTest(name):
                line = self.run_tagclip(path, **env)[-1]
                size = len(clipboard_once_it_holds(
                    self.xvfb.display,
                    (HREF.format("d", "a.zip", "a.zip", "1") +
                     "\r\n").encode()))
                self.assertEqual(
                    line, f"tagclip: clipboard: 1 snippet, {size} bytes, "
                    f"{outcome}")
        # A stand-in wl-copy on Wayland, which takes whatever it is given.
        wl_copy = folder / "wl-copy"
        wl_copy.write_text("#!/bin/sh\ncat > /dev/null\n")
        wl_copy.chmod(0o755)
        self.assertEqual(
            self.run_tagclip(path, WAYLAND_DISPLAY="wayland-0",
                             PATH=f"{folder}:/usr/bin:/bin")[-1],
            f"tagclip: clipboard: 1 snippet, {size} bytes, taken by wl-copy")
        env = linux_env("", WESTERN, XDG_CONFIG_HOME=str(self.config),
                        TAGCLIP_TRACE="1")
        del env["DISPLAY"]
        r = subprocess.run([str(self.exe), str(path)], env=env,
                           capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode().splitlines()[-1],
                         f"tagclip: clipboard: not taken {error(errno.ENXIO)}")

    def test_each_tool_tried_in_order_with_its_own_words(self):
        path = self.make("d/a.zip")
        folder = self.dir / "tools"
        folder.mkdir()
        for tool in ("wl-copy", "xsel"):
            (folder / tool).symlink_to(shutil.which(tool))
        stale = dict(WAYLAND_DISPLAY="wayland-stale",
                     XDG_RUNTIME_DIR=str(self.dir))
        gone_x = dict(DISPLAY=":9999", PATH="/usr/bin:/bin")
        tools = {"wl-copy": "wl-copy --type text/plain",
                 "xclip": "xclip -selection clipboard -in",
                 "xsel": "xsel --clipboard --input"}

        def said(tool, **env):
            status, words = first_words(tools[tool], linux_env(
                env.pop("DISPLAY", self.xvfb.display), WESTERN, **env))
            return (f'tagclip: clipboard: {tool}: exit status {status}: '
                    f'"{words}"')

        no_x = "no X display (DISPLAY not set)"
        snippet = HREF.format("d", "a.zip", "a.zip", "1") + "\r\n"
        cases = {
            "no display at all": (dict(DISPLAY=""), [
                "tagclip: clipboard: wl-copy: not tried: no Wayland display "
                "(WAYLAND_DISPLAY not set)",
                f"tagclip: clipboard: xclip: not tried: {no_x}",
                f"tagclip: clipboard: xsel: not tried: {no_x}",
                f"tagclip: clipboard: not taken {error(errno.ENXIO)}"]),
            "a Wayland gone, no xclip": (
                dict(PATH=str(folder), **stale), [
                    said("wl-copy", **stale),
                    "tagclip: clipboard: xclip: not tried: not on PATH",
                    f"tagclip: clipboard: 1 snippet, {len(snippet)} bytes, "
                    "taken by xsel"]),
            "an X display gone": (gone_x, [
                NO_WAYLAND, said("xclip", **gone_x),
                said("xsel", **gone_x), "tagclip: clipboard: not taken"]),
        }
        for name, (env, expected) in cases.items():
            with self.subTest(name):
                env = linux_env(env.pop("DISPLAY", self.xvfb.display),
                                WESTERN, XDG_CONFIG_HOME=str(self.config),
                                TAGCLIP_TRACE="1", **env)
                r = subprocess.run([str(self.exe), str(path)], env=env,
                                   capture_output=True, timeout=30)
                self.assertEqual(r.stderr.decode().splitlines()[-len(
                    expected):], expected)

    def test_a_tool_that_cannot_be_run_says_why(self):
        # Executable files that are no program the system can run: a script
        # whose interpreter is missing, and bytes of no known format.
        folder = self.dir / "tools"
        folder.mkdir()
        (folder / "xclip").write_text("#!/nonexistent/sh\n")
        (folder / "xsel").write_bytes(b"\x00\x01 no program\n")
        for tool in ("xclip", "xsel"):
            (folder / tool).chmod(0o755)
        path = self.make("d/a.zip")
        env = linux_env(self.xvfb.display, WESTERN, TAGCLIP_TRACE="1",
                        XDG_CONFIG_HOME=str(self.config), PATH=str(folder))
        r = subprocess.run([str(self.exe), str(path)], env=env,
                           capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 1, r)
        self.assertEqual(r.stderr.decode().splitlines()[-4:], [
            NO_WAYLAND,
            f"tagclip: clipboard: xclip: not started {error(errno.ENOENT)}",
            f"tagclip: clipboard: xsel: not started {error(errno.ENOEXEC)}",
            f"tagclip: clipboard: not taken {error(errno.ENOEXEC)}"])

    def test_names_with_control_characters_stay_on_their_line(self):
        names = {"a\nb.zip": "a\\nb.zip", "\x1b[31mred\x7f.zip":
                 "\\x1b[31mred\\x7f.zip", "tab\there\r.zip":
                 "tab\\there\\r.zip"}
        paths = [self.make(f"d/{name}") for name in names]
        lines = self.run_tagclip(*paths)
        self.assertEqual(lines[1:4], [
            f'tagclip: "{self.dir}/d/{shown}": taken as href'
            for shown in names.values()])

    def test_what_a_terminal_would_act_on_is_escaped_and_the_rest_kept(self):
        # C1 controls, raw or encoded in UTF-8, and the bidirectional
        # embeddings, overrides and isolates, which would turn the rest of
        # the line around; characters next to them stay byte for byte.
        names = {
            b"\x9bcsi.zip": "\\x9bcsi.zip",            # raw CSI
            b"a\x85\x80.zip": "a\\x85\\x80.zip",      # raw NEL, PAD
            "\u009bcsi.zip".encode(): "\\u009bcsi.zip",
            "nel\u0085.zip".encode(): "nel\\u0085.zip",
            "\u0080\u009f.zip".encode(): "\\u0080\\u009f.zip",
            "\u202egnp.zip".encode(): "\\u202egnp.zip",
            "\u202a\u202b\u202c\u202d.zip".encode():
                "\\u202a\\u202b\\u202c\\u202d.zip",
            "\u2066iso\u2067\u2068\u2069.zip".encode():
                "\\u2066iso\\u2067\\u2068\\u2069.zip",
            # Neighbours that are no controls: kept.
            "\u00a0é\u2029\u202f\u206a写真.zip".encode():
                "\u00a0é\u2029\u202f\u206a写真.zip",
            b"latin\xe9\xa0.zip": os.fsdecode(b"latin\xe9\xa0.zip"),
        }
        (self.dir / "d").mkdir()
        paths = []
        for name in names:
            path = os.fsencode(self.dir / "d") + b"/" + name
            with open(path, "wb") as f:
                f.write(b"x")
            paths.append(path)
        r = subprocess.run(
            [str(self.exe), *paths],
            env=linux_env(self.xvfb.display, WESTERN, TAGCLIP_TRACE="1",
                          XDG_CONFIG_HOME=str(self.config)),
            capture_output=True, timeout=30)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)
        lines = r.stderr.decode("utf-8", "surrogateescape").split("\n")
        self.assertEqual([line for line in lines if "taken as" in line], [
            f'tagclip: "{self.dir}/d/{shown}": taken as href'
            for shown in names.values()])

    def test_programs_are_looked_for_only_in_absolute_folders_of_path(self):
        # Empty and relative entries would run a program of the working
        # folder (a folder just downloaded); a folder of the tool's name is
        # no program. A stand-in xclip waits in each such place, and must
        # never run.
        work = self.dir / "work"
        (work / "bin").mkdir(parents=True)
        ran = self.dir / "ran"
        script = f"#!/bin/sh\necho \"$0\" >> {ran}\ncat > /dev/null\n"
        for fake in (work / "xclip", work / "bin" / "xclip"):
            fake.write_text(script)
            fake.chmod(0o755)
        (self.dir / "tools" / "xclip").mkdir(parents=True)
        tools = f"{self.dir}/tools"
        path = self.make("d/a.zip")
        size = len(HREF.format("d", "a.zip", "a.zip", "1")) + 2

        def passed(entry, why):
            return (f'tagclip: clipboard: xclip: PATH entry "{entry}" '
                    f"passed over: {why}")

        empty = passed("", "empty: the working folder's")
        cases = {
            ":/usr/bin": [empty],
            "/usr/local/bin::/usr/bin": [empty],
            "/usr/bin:": [],  # found before the empty entry
            "bin:/usr/bin": [passed("bin", "relative: the working folder's")],
            "./bin:.:/usr/bin": [
                passed("./bin", "relative: the working folder's"),
                passed(".", "relative: the working folder's")],
            f"{tools}:/usr/bin": [passed(f"{tools}/xclip", "a folder")],
        }
        for value, skipped in cases.items():
            with self.subTest(PATH=value):
                xclip_write(self.xvfb.display, b"before")
                lines = self.run_tagclip(path, cwd=work, PATH=value)
                self.assertEqual(lines[-1 - len(skipped):], skipped + [
                    f"tagclip: clipboard: 1 snippet, {size} bytes, "
                    "taken by xclip"])
                self.assertEqual(clipboard_once_it_holds(
                    self.xvfb.display,
                    (HREF.format("d", "a.zip", "a.zip", "1") +
                     "\r\n").encode()),
                    (HREF.format("d", "a.zip", "a.zip", "1") +
                     "\r\n").encode())
                self.assertFalse(ran.exists(), ran.read_text()
                                 if ran.exists() else "")
        # With no program anywhere on PATH but in those places: none run.
        lines = subprocess.run(
            [str(self.exe), str(path)], cwd=work,
            env=linux_env(self.xvfb.display, WESTERN, TAGCLIP_TRACE="1",
                          XDG_CONFIG_HOME=str(self.config),
                          PATH=f":bin:{tools}"),
            capture_output=True, timeout=30)
        self.assertEqual(lines.returncode, 1)
        self.assertFalse(ran.exists())
        self.assertIn("tagclip: clipboard: xclip: not tried: not on PATH",
                      lines.stderr.decode().splitlines())

    def test_silent_without_the_trace(self):
        path = self.make("d/a.zip")
        for trace in (None, "", "0"):
            with self.subTest(trace=trace):
                self.assertEqual(
                    self.run_tagclip(path, self.dir / "missing.zip",
                                     trace=trace), [])


if __name__ == "__main__":
    unittest.main()
