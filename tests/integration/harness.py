"""What the integration tests share: a private X display and screenshots of
it, a Wine session with its clipboard probe, and running the real programs
(Linux and Win32 under Wine)."""

import ctypes
import os
import pty
import select
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import png_file
from virtual_display import Xvfb  # the tests take it from here too

JA = "ja_JP.UTF-8"  # Wine's ANSI code page is then 932
WESTERN = "en_US.UTF-8"  # ANSI code page 1252
# Locales whose encoding is not UTF-8, in which the Linux program's text is
# UTF-8 all the same (scripts/deps test makes them).
EUC_JP = "ja_JP.EUC-JP"
LATIN1 = "fr_FR.ISO-8859-1"


def env_path(name):
    """A path handed to the test by CTest through the environment."""
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set; run the tests through ctest")
    return Path(value)


def stand_in(folder, name, script):
    """A program of the test's own, `name` in `folder`: a shell script that
    any user may run."""
    tool = folder / name
    tool.write_text("#!/bin/sh\n" + script)
    tool.chmod(0o755)
    return tool


def gone(pid):
    """Whether the process ends (a zombie counts as ended); a signal sent to
    it takes a moment to be acted on, so this waits a while."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.02)
    return False


def alive_with(marker):
    """The processes, zombies left out, whose environment holds `marker`:
    those of one run, its clipboard tools and what they started."""
    found = []
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/environ", "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry.name}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    found.append(int(entry.name))
        except OSError:
            pass  # gone meanwhile, or not ours
    return found


def _stop(proc):
    """Ends a process the test started: politely, then for sure."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class SessionBus:
    """A private D-Bus session bus, at `address`, until close()."""

    def __init__(self):
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            self.close()
            raise RuntimeError("the session bus did not start")

    def close(self):
        _stop(self.proc)
        self.proc.stdout.close()


class NotificationDaemon:
    """A private D-Bus session bus and a real notification daemon (dunst) on
    `display`, for the life of the object; `received()` gives what it was
    sent, as (app, summary, body, icon, urgency) in order."""

    def __init__(self, display):
        self.work = Path(tempfile.mkdtemp(prefix="tagclip-notify-"))
        self.log = self.work / "received"
        self.log.touch()
        script = self.work / "record"
        # dunst runs a rule's script for every notification it shows, with
        # its app name, summary, body, icon and urgency as arguments.
        script.write_text("#!/bin/sh\n"
                          f"printf '%s\\0' \"$1\" \"$2\" \"$3\" \"$4\" "
                          f"\"$5\" >> '{self.log}'\n")
        script.chmod(0o755)
        config = self.work / "dunstrc"
        # Every notification shown, however many are on the screen and
        # however alike.
        config.write_text("[global]\n    font = Monospace 10\n"
                          "    notification_limit = 0\n"
                          "    stack_duplicates = false\n"
                          f"[record]\n    appname = \"*\"\n"
                          f"    script = {script}\n")
        self.bus = SessionBus()
        self.address = self.bus.address
        self.daemon = subprocess.Popen(
            ["dunst", "-config", str(config)],
            env=dict(os.environ, DISPLAY=display,
                     DBUS_SESSION_BUS_ADDRESS=self.address),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not self._serving():
            if time.monotonic() > deadline or self.daemon.poll() is not None:
                self.close()
                raise RuntimeError("dunst did not take the notification "
                                   "service")
            time.sleep(0.05)

    def _serving(self):
        r = subprocess.run(
            ["dbus-send", "--session", "--print-reply",
             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner",
             "string:org.freedesktop.Notifications"],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address),
            capture_output=True, text=True, timeout=20)
        return "boolean true" in r.stdout

    def received(self):
        fields = self.log.read_bytes().split(b"\0")[:-1]
        return [tuple(f.decode() for f in fields[i:i + 5])
                for i in range(0, len(fields) - len(fields) % 5, 5)]

    def wait_for(self, count, timeout=30):
        """What was received once it is `count` notifications (the script
        runs a moment after the client has handed one over)."""
        deadline = time.monotonic() + timeout
        while len(self.received()) < count and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.received()

    def close(self):
        _stop(self.daemon)
        self.bus.close()
        shutil.rmtree(self.work, ignore_errors=True)


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def screenshot(display, path):
    """Writes the whole X screen of `display` to `path` as a PNG, and gives
    its pixels as rows of (r, g, b)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p,
                                                            ctypes.c_int]
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    if not d:
        raise RuntimeError(f"cannot open display {display}")
    try:
        w, h = x.XDisplayWidth(d, 0), x.XDisplayHeight(d, 0)
        image = x.XGetImage(d, x.XDefaultRootWindow(d), 0, 0, w, h,
                            0xFFFFFFFF, 2).contents  # AllPlanes, ZPixmap
        if image.bits_per_pixel != 32 or image.byte_order != 0:
            raise RuntimeError("only 32-bit LSB-first screens are read")
        raw = ctypes.string_at(image.data, image.bytes_per_line * h)
    finally:
        x.XCloseDisplay(d)
    rows = []
    for j in range(h):
        line = raw[j * image.bytes_per_line:][:4 * w]
        rows.append([(line[i + 2], line[i + 1], line[i])
                     for i in range(0, 4 * w, 4)])

    Path(path).parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as f:
        png_file.write(f, w, h, png_file.rgb_rows(rows))
    return rows


def linux_env(display, lang=WESTERN, **extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("WAYLAND_DISPLAY",)}
    env.update(LANG=lang, DISPLAY=display)
    env.update(extra)
    return env


def xclip_read(display, target=None):
    """The X clipboard's content as bytes, or None when it holds nothing."""
    cmd = ["xclip", "-o", "-selection", "clipboard"]
    if target:
        cmd += ["-t", target]
    r = subprocess.run(cmd, env=linux_env(display), capture_output=True,
                       timeout=20)
    return r.stdout if r.returncode == 0 else None


def xclip_read_new(display, old, timeout=20):
    """The X clipboard's content once it is no longer `old`: a tool may take
    the selection from a background copy after its first process has ended
    (xsel does). None when nothing new came within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        data = xclip_read(display)
        if data != old or time.monotonic() > deadline:
            return data if data != old else None
        time.sleep(0.05)


def xclip_write(display, data, target="UTF8_STRING"):
    """Puts `data` on the X clipboard and waits (bounded) until it is
    there: xclip takes the selection from a background copy after its first
    process has ended."""
    subprocess.run(["xclip", "-i", "-selection", "clipboard", "-t", target],
                   input=data, env=linux_env(display), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=20)
    deadline = time.monotonic() + 20
    while xclip_read(display, target) != data:
        if time.monotonic() > deadline:
            raise AssertionError("the clipboard did not take the text")
        time.sleep(0.02)


_marks = 0


def xclip_mark(display):
    """Puts a mark of its own on the X clipboard, so that a read after a run
    can wait for the owner that the run brings (xclip_read_new)."""
    global _marks
    _marks += 1
    mark = f"mark {os.getpid()} {_marks} {time.monotonic()}".encode()
    xclip_write(display, mark)
    return mark


def linux_program():
    """The Linux program that the Windows program is compared with: the
    Windows tests need it built (scripts/test builds it first)."""
    path = env_path("TAGCLIP_LINUX_EXE")
    if not path.is_file():
        raise AssertionError(f"{path} is not built: the comparison with the "
                             "Linux program cannot run")
    return path


def windows_path(path):
    """The Wine name of a Unix path (drive Z: is the Unix root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Wine:
    """One Wine session on a private display: a prefix (made on first use),
    the clipboard probe, and a windowed keeper that holds Wine's desktop, and
    with it the clipboard, open between the programs of a test."""

    def __init__(self, prefix=None, probe=None, lang=JA):
        self.prefix = Path(prefix or env_path("TAGCLIP_WINEPREFIX"))
        self.probe = Path(probe or env_path("TAGCLIP_PROBE"))
        self.lang = lang
        self.xvfb = Xvfb()
        self.work = Path(tempfile.mkdtemp(prefix="tagclip-wine-"))
        self._ensure_prefix()
        self._stop_file = self.work / "keeper.stop"
        ready = self.work / "keeper.ready"
        self.keeper = subprocess.Popen(
            ["wine", str(self.probe), "keep", windows_path(ready),
             windows_path(self._stop_file)],
            env=self.env(), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        # Programs started before the desktop is up would start it
        # themselves, and it would hold their output pipes open.
        deadline = time.monotonic() + 120
        while not ready.exists():
            if time.monotonic() > deadline or self.keeper.poll() is not None:
                raise RuntimeError("Wine's desktop did not start")
            time.sleep(0.05)

    def env(self, lang=None, **extra):
        env = linux_env(self.xvfb.display, lang or self.lang)
        env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d")
        env.update(extra)
        return env

    def _ensure_prefix(self):
        if (self.prefix / "system.reg").exists():
            return
        self.prefix.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["wineboot", "-i"], env=self.env(WESTERN),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=240, check=True)
        subprocess.run(["wineserver", "-w"], env=self.env(WESTERN),
                       timeout=120)

    def run(self, exe, args=(), lang=None, cwd=None, timeout=60, env=None):
        """Runs a Windows program (`env`: more variables for it); its output
        comes back as bytes. Output goes through files, not pipes, which a
        Wine service process started on the way could hold open."""
        for _ in range(3):
            with tempfile.TemporaryFile() as out, \
                    tempfile.TemporaryFile() as err:
                proc = subprocess.run(["wine", str(exe), *map(str, args)],
                                      env=self.env(lang, **(env or {})),
                                      cwd=cwd, stdout=out, stderr=err,
                                      timeout=timeout)
                out.seek(0)
                err.seek(0)
                proc.stdout, proc.stderr = out.read(), err.read()
            # On a loaded machine Wine's launcher now and then fails to
            # start a program at all and says so through its ShellExecuteEx
            # fallback; the program never ran, so it is started again.
            if not (proc.returncode != 0 and b"ShellExecuteEx" in proc.stdout):
                return proc
        return proc

    def run_on_terminal(self, exe, args=(), lang=None, timeout=60):
        """Runs a Windows program with a terminal for its standard input and
        output, which Wine makes its console; gives the exit code and what
        the terminal received (in the locale's encoding, UTF-8)."""
        master, slave = pty.openpty()
        proc = subprocess.Popen(["wine", str(exe), *map(str, args)],
                                env=self.env(lang), stdin=slave, stdout=slave,
                                stderr=subprocess.DEVNULL)
        os.close(slave)
        received = b""
        deadline = time.monotonic() + timeout
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.2)
                if not ready:
                    if proc.poll() is not None:
                        break
                    continue
                try:
                    data = os.read(master, 4096)
                except OSError:  # the terminal's last writer has gone
                    break
                if not data:
                    break
                received += data
            proc.wait(max(1, deadline - time.monotonic()))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(master)
        return proc.returncode, received

    def start(self, exe, args=(), lang=None, cwd=None):
        """Starts a Windows program and returns at once; `finish` waits for
        it and gives it as `run` does."""
        out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        proc = subprocess.Popen(["wine", str(exe), *map(str, args)],
                                env=self.env(lang), cwd=cwd, stdout=out,
                                stderr=err)
        proc.files = (out, err)
        return proc

    @staticmethod
    def finish(proc, timeout=60):
        try:
            proc.wait(timeout)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        out, err = proc.files
        out.seek(0)
        err.seek(0)
        proc.stdout, proc.stderr = out.read(), err.read()
        out.close()
        err.close()
        return proc

    # The control IDs of a message box's buttons.
    BUTTONS = {"ok": 1, "cancel": 2, "retry": 4, "yes": 6, "no": 7}

    def dialog(self, title, lang=None, shot=None, press="ok", before=None):
        """Waits for a message box titled `title`, takes a screenshot of it
        (to `shot` when given), calls `before` and clicks its button `press`
        ("ok", "cancel", "retry", "yes", "no"); never waits on the box for more than a
        minute. Gives its title and text as it shows them, and the screen's
        pixels of its icon (rows of (r, g, b); None without one); its
        buttons' names, in order, are left in `dialog_buttons`."""
        out = self.work / "dialog.txt"
        out.unlink(missing_ok=True)
        with _Held(self, ["dialog", title, windows_path(out),
                          str(self.BUTTONS[press])], lang):
            fields = dict(line.split(" ", 1) if " " in line else (line, "")
                          for line in out.read_text().splitlines())
            icon = None
            # What Wine has drawn may reach the screen a little later: the
            # icon is looked for until it shows, for ten seconds at most.
            deadline = time.monotonic() + 10
            while True:
                rows = screenshot(self.xvfb.display,
                                  shot or self.work / "dialog.png")
                if fields["icon"] == "none":
                    break
                left, top, right, bottom = map(int, fields["icon"].split())
                icon = [row[left:right] for row in rows[top:bottom]]
                if (any(px != (0, 0, 0) for row in icon for px in row) or
                        time.monotonic() > deadline):
                    break
                time.sleep(0.1)
            names = {v: k for k, v in self.BUTTONS.items()}
            self.dialog_buttons = [names.get(int(b), b)
                                   for b in fields["buttons"].split()]
            if before:
                before()
        return (bytes.fromhex(fields["title"]).decode("utf-16-le"),
                bytes.fromhex(fields["text"]).decode("utf-16-le"), icon)

    def run_command_line(self, command_line, lang=None, cwd=None, timeout=60,
                         env=None):
        """Starts a program with exactly `command_line` (ANSI bytes), through
        CreateProcessA in the probe; a str (UTF-16, lone surrogates too)
        through CreateProcessW."""
        line_file = self.work / "command-line.txt"
        if isinstance(command_line, str):
            command_line = b"\xff\xfe" + command_line.encode("utf-16-le",
                                                             "surrogatepass")
        line_file.write_bytes(command_line)
        return self.run(self.probe, ["spawn", windows_path(line_file)],
                        lang=lang, cwd=cwd, timeout=timeout, env=env)

    def clipboard(self, lang=None):
        """(formats, CF_TEXT bytes or None) as a Windows program sees them."""
        r = self.run(self.probe, ["read"], lang=lang)
        formats, text = [], None
        for line in r.stdout.decode("ascii", "replace").splitlines():
            if line.startswith("formats"):
                formats = [int(f) for f in line.split()[1:]]
            elif line.startswith("text ") and line != "text none":
                text = bytes.fromhex(line[5:])
            elif line.startswith("error"):
                raise RuntimeError("probe could not open the clipboard")
        return formats, text

    def clipboard_blocks(self, lang=None):
        """(formats in EnumClipboardFormats order, CF_TEXT bytes,
        CF_UNICODETEXT as str, CF_LOCALE as int); None for a block that is
        not there."""
        r = self.run(self.probe, ["read"], lang=lang)
        formats, text, unicode, locale = [], None, None, None
        for line in r.stdout.decode("ascii", "replace").splitlines():
            kind, _, rest = line.partition(" ")
            if kind == "formats":
                formats = [int(f) for f in rest.split()]
            elif kind == "text" and rest != "none":
                text = bytes.fromhex(rest)
            elif kind == "unicode":
                unicode = bytes.fromhex(rest).decode("utf-16-le")
            elif kind == "locale":
                locale = int(rest, 16)
            elif kind == "error":
                raise RuntimeError("probe could not open the clipboard")
        return formats, text, unicode, locale

    def run_holding_clipboard(self, ms, command_line, lang=None, cwd=None):
        """Runs `command_line` (ANSI bytes) while another program holds the
        clipboard, from before the start until `ms` milliseconds after the
        program has made its first window (or until it ends)."""
        line_file = self.work / "command-line.txt"
        line_file.write_bytes(command_line)
        return self.run(self.probe, ["hold-spawn", str(ms),
                                     windows_path(line_file)],
                        lang=lang, cwd=cwd)

    def put_text(self, data, lang=None):
        r = self.run(self.probe, ["put-text", data.hex()], lang=lang)
        assert r.returncode == 0, r

    def put_picture(self, lang=None):
        r = self.run(self.probe, ["put-picture"], lang=lang)
        assert r.returncode == 0, r

    def hold_clipboard(self, lang=None):
        """A context in which another program holds the clipboard open."""
        return _Held(self, ["hold"], lang)

    def holding(self, *command, lang=None):
        """A context in which the probe runs `command` until the context
        ends (it is given a ready file and a stop file after it)."""
        return _Held(self, list(command), lang)

    def lock_file(self, path, lang=None):
        """A context in which another program holds `path` open, sharing it
        with nobody."""
        return _Held(self, ["lock", windows_path(path)], lang)

    def close(self):
        self._stop_file.touch()
        try:
            self.keeper.wait(20)
        except subprocess.TimeoutExpired:
            self.keeper.kill()
        subprocess.run(["wineserver", "-k"], env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env(), timeout=60)
        self.xvfb.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class _Held:
    """A probe that holds something until the context ends; several may be
    held at once (a clipboard, and a box that waits for a click)."""

    _count = 0

    def __init__(self, wine, command, lang):
        self.wine, self.command, self.lang = wine, command, lang

    def __enter__(self):
        work = self.wine.work
        _Held._count += 1
        self.ready = work / f"held{_Held._count}.ready"
        self.stop = work / f"held{_Held._count}.stop"
        for f in (self.ready, self.stop):
            f.unlink(missing_ok=True)
        self.proc = subprocess.Popen(
            ["wine", str(self.wine.probe), *self.command,
             windows_path(self.ready), windows_path(self.stop)],
            env=self.wine.env(self.lang), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not self.ready.exists():
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError(f"the probe could not {self.command[0]}")
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.stop.touch()
        self.proc.wait(30)


class ProgramTestCase(unittest.TestCase):
    """Each test gets a folder of its own, `self.dir`, holding a copy of the
    program under test in `bin/` (it keeps its settings file beside itself)."""

    program_name = "tagclip"

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tagclip-test-"))
        self.exe = self.dir / "bin" / self.program_name
        self.exe.parent.mkdir()
        shutil.copy(env_path("TAGCLIP_EXE"), self.exe)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def make(self, relative, data=b"x"):
        """A file below the test's folder, with its folders."""
        path = self.dir / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def install(self, relative):
        """One more copy of the program, at `relative` below the folder."""
        exe = self.dir / relative
        exe.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(env_path("TAGCLIP_EXE"), exe)
        return exe

    def make_sparse(self, relative, size):
        """A file of `size` bytes that takes no room on the disk."""
        path = self.make(relative, b"")
        with open(path, "r+b") as f:
            f.truncate(size)
        return path


class LinuxProgramTestCase(ProgramTestCase):
    """Tests of the Linux program, on a private X display for the class. The
    program keeps its settings in `config/` of the test's folder."""

    program_name = "tagclip"
    settings_encoding = "utf-8"  # the test locales' encoding
    settings_line_end = "\n"

    @property
    def settings_file(self):
        return self.dir / "config" / "tagclip.ini"

    def setUp(self):
        super().setUp()
        self.clipboard_mark = None

    def mark_clipboard(self):
        """Before a run: a mark on the clipboard that the run's text must
        replace, unless the test put a text there itself."""
        if self.clipboard_mark is not False:
            self.clipboard_mark = xclip_mark(self.xvfb.display)

    def run_program(self, *args, lang=WESTERN, cwd=None, **env):
        """Runs the program copy on `args` (paths, text or bytes), in the
        folder `cwd` where given."""
        env = linux_env(self.xvfb.display, lang,
                        XDG_CONFIG_HOME=str(self.settings_file.parent), **env)
        self.mark_clipboard()
        return subprocess.run(
            [str(self.exe),
             *(a if isinstance(a, bytes) else str(a) for a in args)],
            env=env, cwd=cwd, capture_output=True, timeout=30)

    def read_clipboard(self, lang=None):
        """The clipboard after a run: once the run's tool has taken it from
        the mark (None if it never did); the test's own text as it is."""
        if self.clipboard_mark:
            return xclip_read_new(self.xvfb.display, self.clipboard_mark)
        return xclip_read(self.xvfb.display)

    def write_clipboard(self, data, lang=None):
        xclip_write(self.xvfb.display, data)
        self.clipboard_mark = False  # the test's text stays until it reads

    def ja_bytes(self, text):
        """`text` as the program writes it in ja_JP."""
        return text.encode("utf-8")

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.close()


class WineProgramTestCase(ProgramTestCase):
    """Tests of a Windows program, in one Wine session for the class. The
    program keeps its settings beside itself."""

    program_name = "tagclip.exe"
    settings_encoding = "cp932"  # the ANSI code page in ja_JP
    settings_line_end = "\r\n"

    @property
    def settings_file(self):
        return self.exe.parent / "tagclip.ini"

    def run_program(self, *args, lang=JA):
        """Runs the program copy on `args`: paths are given by their Wine
        names, text as it is."""
        return self.wine.run(self.exe, [windows_path(a) if isinstance(a, Path)
                                        else a for a in args], lang=lang)

    def read_clipboard(self, lang=None):
        return self.wine.clipboard(lang=lang)[1]

    def write_clipboard(self, data, lang=None):
        self.wine.put_text(data, lang=lang)

    def ja_bytes(self, text):
        """`text` as the program writes it in ja_JP."""
        return text.encode("cp932")

    @classmethod
    def setUpClass(cls):
        cls.wine = Wine()

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()
