"""The release packages made twice from the same commit by scripts/package,
in two checkouts whose paths differ in length and depth, one with a blank in
a folder's name: the same files byte for byte, stamped with the last
commit's time, and dist/SHA256SUMS true to them as sha256sum -c reads it."""

import hashlib
import io
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import zipfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
VERSION = next(line.split()[2] for line in
               (SOURCE / "CMakeLists.txt").read_text().splitlines()
               if line.startswith("project(tagclip VERSION "))
DEB = f"tagclip_{VERSION}_amd64.deb"
ZIP = f"tagclip-{VERSION}-windows.zip"


def checkout(folder):
    """The repository's last commit in `folder`, with the working files
    (committed or not) laid over it, as a developer's tree holds them."""
    subprocess.run(["git", "clone", "--quiet", "--shared", str(SOURCE),
                    str(folder)], check=True, timeout=120)
    listed = subprocess.run(
        ["git", "-C", str(SOURCE), "ls-files", "-z", "--cached", "--others",
         "--exclude-standard"], capture_output=True, check=True,
        timeout=60).stdout.split(b"\0")
    for name in filter(None, listed):
        source = SOURCE / name.decode()
        if source.is_file():
            (folder / name.decode()).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, folder / name.decode())


def ar_members(data):
    """(name, time, bytes) of each member of an ar archive (a .deb)."""
    assert data[:8] == b"!<arch>\n"
    at, members = 8, []
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        members.append((header[:16].decode().strip().rstrip("/"),
                        int(header[16:28]), data[at + 60:at + 60 + size]))
        at += 60 + size + size % 2
    return members


def pe_time_stamp(exe):
    pe = int.from_bytes(exe[0x3C:0x40], "little")
    assert exe[pe:pe + 4] == b"PE\0\0"
    return int.from_bytes(exe[pe + 8:pe + 12], "little")


class ReproducibleReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="tagclip-release-"))
        # Whatever a build compiled in of its folder would show here.
        cls.trees = [cls.work / "a",
                     cls.work / "b" / "deeper folder" / "second checkout"]
        for tree in cls.trees:
            tree.parent.mkdir(parents=True, exist_ok=True)
            checkout(tree)
        cls.commit_time = int(subprocess.run(
            ["git", "-C", str(SOURCE), "log", "-1", "--format=%ct"],
            capture_output=True, text=True, check=True,
            timeout=60).stdout)
        # One after the other, so that the times of building differ.
        for tree in cls.trees:
            r = subprocess.run([str(tree / "scripts/package")],
                               capture_output=True, text=True, timeout=420)
            if r.returncode != 0:
                raise RuntimeError(f"scripts/package failed: {r}")
        cls.dists = [tree / "dist" for tree in cls.trees]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_both_checkouts_give_the_same_bytes(self):
        names = [sorted(p.name for p in dist.iterdir()) for dist in self.dists]
        self.assertEqual(names[0], sorted([DEB, ZIP, "SHA256SUMS"]))
        self.assertEqual(names[1], names[0])
        for name in names[0]:
            with self.subTest(name):
                self.assertEqual((self.dists[0] / name).read_bytes(),
                                 (self.dists[1] / name).read_bytes())

    def test_sha256sums_checks_every_package(self):
        r = subprocess.run(["sha256sum", "-c", "SHA256SUMS"],
                           cwd=self.dists[0], capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(sorted(r.stdout.splitlines()),
                         sorted([f"{DEB}: OK", f"{ZIP}: OK"]))

    def test_each_part_alone_sums_what_it_made(self):
        tree, dist = self.trees[1], self.dists[1]
        whole = (dist / "SHA256SUMS").read_bytes()
        try:
            for part, made in (("linux", DEB), ("windows", ZIP)):
                with self.subTest(part=part):
                    r = subprocess.run([str(tree / "scripts/package"), part],
                                       capture_output=True, text=True,
                                       timeout=420)
                    self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                    digest = hashlib.sha256(
                        (dist / made).read_bytes()).hexdigest()
                    self.assertEqual((dist / "SHA256SUMS").read_text(),
                                     f"{digest}  {made}\n")
                    # Nothing half made is left beside the packages.
                    self.assertEqual(sorted(p.name for p in dist.iterdir()),
                                     sorted([DEB, ZIP, "SHA256SUMS"]))
        finally:
            (dist / "SHA256SUMS").write_bytes(whole)

    def test_every_time_stamp_is_the_last_commits(self):
        deb = ar_members((self.dists[0] / DEB).read_bytes())
        self.assertEqual([m[0].split(".")[:2] for m in deb],
                         [["debian-binary"], ["control", "tar"],
                          ["data", "tar"]])
        for name, when, data in deb:
            with self.subTest(member=name):
                self.assertEqual(when, self.commit_time)
                if name.endswith(".tar.xz"):
                    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
                        for entry in tar:
                            self.assertLessEqual(entry.mtime,
                                                 self.commit_time, entry.name)
                            self.assertEqual((entry.uname, entry.gname),
                                             ("root", "root"), entry.name)
        with zipfile.ZipFile(self.dists[0] / ZIP) as z:
            exes = [n for n in z.namelist() if n.endswith(".exe")]
            self.assertEqual(len(exes), 4, exes)
            for name in exes:
                with self.subTest(program=name):
                    self.assertEqual(pe_time_stamp(z.read(name)),
                                     self.commit_time)


if __name__ == "__main__":
    unittest.main()
