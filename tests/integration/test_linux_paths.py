"""The Linux program on relative and untidy paths: each argument gets the
folders of its full path, made from the working folder by the text alone
(symbolic links are not followed, so the folders are the ones the user
sees)."""

import os
import subprocess
import unittest
from pathlib import Path

from harness import JA, LinuxProgramTestCase, linux_env

SETTINGS = b"[href]\nExtention=.zip;\nTemplate=#DIR2#|#DIR1#|#NAME#|#SIZE#\n"


class LinuxPathsTest(LinuxProgramTestCase):
    def setUp(self):
        super().setUp()
        # A settings file beside the program is the one it uses.
        (self.exe.parent / "tagclip.ini").write_bytes(SETTINGS)
        self.make("サイト/ソ表/a.zip", b"abc")
        (self.dir / "サイト/ソ表/sub").mkdir()
        (self.dir / "サイト/link").symlink_to("ソ表")
        self.inner = self.dir / "サイト/ソ表"
        self.outer = self.dir / "サイト"

    def snippets(self, args, cwd, **env):
        self.mark_clipboard()
        r = subprocess.run([str(self.exe), *args], cwd=cwd,
                           env=linux_env(self.xvfb.display, JA, **env),
                           capture_output=True, timeout=30)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        return self.read_clipboard().decode().split("\r\n")[:-1]

    def test_each_argument_gets_the_folders_of_its_full_path(self):
        facts = "サイト|ソ表|a.zip|3"
        cases = [
            (self.inner, "a.zip", facts),
            (self.inner, "./a.zip", facts),
            (self.inner, "../ソ表/a.zip", facts),
            (self.inner, "sub/../a.zip", facts),
            (self.inner, "missing/../a.zip", None),  # the system finds none
            (self.outer, "ソ表//a.zip", facts),
            (self.outer, "ソ表/./a.zip", facts),
            (self.outer, "./ソ表///a.zip", facts),
            # Absolute, already normal: as before.
            (self.outer, str(self.inner / "a.zip"), facts),
            # A symbolic link stays as it was written.
            (self.outer, "link/a.zip", "サイト|link|a.zip|3"),
        ]
        for cwd in (self.inner, self.outer):
            with self.subTest(cwd=cwd.name):
                args = [a for c, a, _ in cases if c == cwd]
                expected = [f for c, _, f in cases if c == cwd and f]
                self.assertEqual(self.snippets(args, cwd), expected)

    def test_a_working_folder_reached_through_a_link_keeps_its_name(self):
        through_link = self.outer / "link"
        # The shell's $PWD names the folder as the user went into it; one
        # that names another folder is not believed.
        for pwd, dir1 in ((str(through_link), "link"),
                          (str(self.dir), "ソ表")):
            with self.subTest(pwd=pwd):
                self.assertEqual(
                    self.snippets(["a.zip"], through_link, PWD=pwd),
                    [f"サイト|{dir1}|a.zip|3"])

    def test_at_the_root_the_url_forms_give_a_dot_for_the_empty_folders(self):
        # "//name" would be a host to a browser. A file in a folder directly
        # under the root, and one at the root itself (the tests run as root).
        (self.exe.parent / "tagclip.ini").write_bytes(
            b"[href]\nExtention=.zip;\n"
            b"Template=#DIR2_URL#/#DIR1_URL#/#NAME_URL#|#DIR2#/#DIR1#/#NAME#\n")
        name = f"tagclip-test-{os.getpid()}.example.zip"
        cases = [(Path("/tmp") / name, f"./tmp/{name}|/tmp/{name}"),
                 (Path("/") / name, f"././{name}|//{name}")]
        for path, _ in cases:
            path.write_bytes(b"x")
            self.addCleanup(path.unlink)
        self.assertEqual(self.snippets([str(p) for p, _ in cases], self.dir),
                         [snippet for _, snippet in cases])


if __name__ == "__main__":
    unittest.main()
