"""scripts/run on a machine without a display, and what scripts/deps asks
for running on each kind of display."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import stand_in

SOURCE = Path(__file__).resolve().parents[2]
HREF = '<p><a target="download" href="{}/{}">{}({}bytes)</a>'
BUILD_TOOLS = ["cmake", "ninja-build", "g++", "pkg-config"]


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tagclip-run-"))
        self.dir.chmod(0o755)
        self.tools = self.dir / "tools"
        self.tools.mkdir()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def stand_in(self, name, script):
        stand_in(self.tools, name, script)

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_CONFIG_HOME=str(self.dir / "config"), LANG="C.UTF-8")
        env.update(extra)
        return env

    def run_script(self, *args, **env):
        return subprocess.run([str(SOURCE / "scripts/run"), *args],
                              env=self.env(**env), cwd=self.dir,
                              capture_output=True, text=True, timeout=600)

    def test_without_a_display_the_clipboard_is_printed(self):
        (self.dir / "d").mkdir()
        (self.dir / "d/a.zip").write_bytes(b"abc")
        r = self.run_script(str(self.dir / "d/a.zip"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, HREF.format("d", "a.zip", "a.zip", "3") +
                         "\n")
        self.assertIn("tagclip: no display; running on a private virtual "
                      "display and printing the clipboard\n", r.stderr)
        for line in r.stderr.splitlines():
            self.assertTrue(line.startswith("tagclip: "), r.stderr)

    def test_a_display_that_does_not_start_is_said(self):
        self.stand_in("Xvfb", 'echo "Fatal server error: no screens" >&2\n'
                      "exit 1\n")
        r = self.run_script(str(self.dir / "a.zip"),
                            PATH=f"{self.tools}:{os.environ['PATH']}")
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertIn("tagclip: the private virtual display (Xvfb) did not "
                      "start:\n  Fatal server error: no screens\n", r.stderr)

    def test_deps_asks_only_for_what_running_needs(self):
        # A machine with nothing installed, and a user who cannot install:
        # the script prints the one line that would install what it needs.
        self.stand_in("dpkg-query", "exit 1\n")
        cases = {
            "wayland": (dict(WAYLAND_DISPLAY="wayland-0"), ["wl-clipboard"]),
            "x11": (dict(DISPLAY=":0"), ["xclip"]),
            "none": ({}, ["xvfb", "xclip"]),
        }
        for name, (display, packages) in cases.items():
            with self.subTest(name):
                r = subprocess.run(
                    ["setpriv", "--reuid=nobody", "--regid=nogroup",
                     "--clear-groups", str(SOURCE / "scripts/deps"), "run"],
                    env=self.env(PATH=f"{self.tools}:/usr/bin:/bin",
                                 **display),
                    capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 1)
                line = "apt-get update && apt-get install -y " + " ".join(
                    BUILD_TOOLS + packages)
                self.assertIn(f"\n  {line}\n", r.stderr)

    def test_deps_says_what_it_installs(self):
        self.stand_in("dpkg-query", "exit 1\n")
        self.stand_in("apt-get", f'echo "$@" >> "{self.dir}/apt-get.args"\n')
        r = subprocess.run(
            [str(SOURCE / "scripts/deps"), "run"],
            env=self.env(PATH=f"{self.tools}:/usr/bin:/bin", DISPLAY=":0"),
            capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (0, (
            "tagclip: installing " + " ".join(BUILD_TOOLS + ["xclip"]) +
            " ...\n")))
        self.assertIn("install -y -qq --no-install-recommends " +
                      " ".join(BUILD_TOOLS + ["xclip"]),
                      (self.dir / "apt-get.args").read_text())


if __name__ == "__main__":
    unittest.main()
