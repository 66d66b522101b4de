"""The Windows programs as they are shipped, under Wine: the version
resource and the icon of both programs, tagclipw.exe (no console, the
settings file of tagclip.exe beside it, an older tagclipw.ini taken over),
and the release zip unpacked into a Japanese folder: both
programs run on files given as Explorer gives them, and the Send To scripts
of both folders keep one shortcut, put in, pointed to the other folder's
program and taken out."""

import os
import shutil
import subprocess
import sys
import time
import unicodedata
import unittest
import zipfile
from pathlib import Path

from harness import (JA, WESTERN, WineProgramTestCase, env_path, screenshot,
                     windows_path)
from settings_file import ENGLISH_HELP, ReadOnly, first_run_file

CRLF = b"\r\n"
HREF = b'<p><a target="download" href="%s/%s">%s(%sbytes)</a>'
IMG = b'<p>\r\n<br><img src="%s/%s" width=%s height=%s>'
ROOT = Path(__file__).resolve().parents[2]
# A picture fixture, 45 by 27 pixels (sizes.tsv).
PNG = ROOT / "tests/imaging/fixtures/png-rgb.png"


def version_info(wine, exe):
    """(fixed version, [(language, code page)], {(block, name): text}), as
    Windows reads them; the manifest's text under ("", "manifest")."""
    r = wine.run(wine.probe, ["version", windows_path(exe)])
    assert r.returncode == 0, r
    fixed, translations, strings = None, [], {}
    for line in r.stdout.decode("ascii").splitlines():
        kind, _, rest = line.partition(" ")
        if kind == "fixed":
            fixed = rest
        elif kind == "translation":
            translations.append(tuple(rest.split()))
        elif kind == "string":
            block, name, value = rest.split(" ")
            strings[(block, name)] = bytes.fromhex(value).decode("utf-16-le")
        elif kind == "manifest":
            strings[("", "manifest")] = bytes.fromhex(rest).decode("utf-8")
    return fixed, translations, strings


def pe_header(exe):
    """What a program's PE header states: subsystem, the Windows version it
    needs (subsystem and OS), and whether a symbol table is left in it."""
    data = Path(exe).read_bytes()
    pe = int.from_bytes(data[0x3C:0x40], "little")
    assert data[pe:pe + 4] == b"PE\0\0"
    coff, optional = pe + 4, pe + 24

    def word(at):
        return int.from_bytes(data[at:at + 2], "little")

    def dword(at):
        return int.from_bytes(data[at:at + 4], "little")

    return {"symbols": dword(coff + 12),
            "os": (word(optional + 40), word(optional + 42)),
            "subsystem version": (word(optional + 48), word(optional + 50)),
            "subsystem": word(optional + 68)}


def imported_dlls(exe):
    """The DLLs a program imports, as the cross objdump lists them."""
    objdump = ("x86_64-w64-mingw32-objdump" if "x64" in
               os.environ["TAGCLIP_ZIP_FOLDER"] else
               "i686-w64-mingw32-objdump")
    r = subprocess.run([objdump, "-p", str(exe)], capture_output=True,
                       text=True, check=True, timeout=60)
    return sorted(line.split(":", 1)[1].strip().lower()
                  for line in r.stdout.splitlines()
                  if line.strip().startswith("DLL Name:"))


class WineReleaseTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        self.exe_w = self.dir / "bin" / "tagclipw.exe"
        shutil.copy(env_path("TAGCLIP_EXE_W"), self.exe_w)
        self.version = os.environ["TAGCLIP_VERSION"]
        self.shots = env_path("TAGCLIP_BUILD") / "screenshots"

    def assert_version_resource(self, exe, name):
        fixed, translations, strings = version_info(self.wine, exe)
        self.assertEqual(fixed, self.version + ".0")
        self.assertEqual(translations, [("0409", "04b0"), ("0411", "04b0")])
        for block in ("040904b0", "041104b0"):
            self.assertEqual(strings[(block, "ProductName")], "tagclip")
            self.assertEqual(strings[(block, "FileVersion")], self.version)
            self.assertEqual(strings[(block, "OriginalFilename")], name)
            self.assertRegex(strings[(block, "LegalCopyright")],
                             r"^Copyright \(C\) 20\d\d ")
        self.assertIn("the clipboard", strings[("040904b0", "FileDescription")])
        self.assertIn("クリップボード", strings[("041104b0", "FileDescription")])
        self.assertIn("tagclip の作者", strings[("041104b0", "LegalCopyright")])

    def test_both_programs_carry_their_version_in_english_and_japanese(self):
        for exe, name in ((self.exe, "tagclip.exe"),
                          (self.exe_w, "tagclipw.exe")):
            with self.subTest(program=name):
                self.assert_version_resource(exe, name)

    def test_both_programs_carry_a_manifest_that_asks_for_no_elevation(self):
        for exe in (self.exe, self.exe_w):
            with self.subTest(program=exe.name):
                manifest = version_info(self.wine, exe)[2][("", "manifest")]
                self.assertRegex(manifest,
                                 r'requestedExecutionLevel level="asInvoker"')
                self.assertIn("supportedOS", manifest)
                # The ANSI code page stays the system's.
                self.assertNotIn("activeCodePage", manifest)

    def test_release_builds_are_stripped_and_state_the_windows_they_need(self):
        # SetFilePointerEx and IsDBCSLeadByteEx came with Windows 2000 (5.0);
        # the first 64-bit Windows was 5.2.
        needed = (5, 2) if "x64" in os.environ["TAGCLIP_ZIP_FOLDER"] else (5, 0)
        for exe, subsystem in ((self.exe, 3), (self.exe_w, 2)):  # CUI, GUI
            with self.subTest(program=exe.name):
                header = pe_header(exe)
                self.assertEqual(header, {"symbols": 0, "os": needed,
                                          "subsystem version": needed,
                                          "subsystem": subsystem})
                self.assertEqual(imported_dlls(exe),
                                 ["kernel32.dll", "msvcrt.dll", "user32.dll"])

    def test_the_icon_comes_at_16_32_and_48_pixels(self):
        out = self.wine.work / "icon.txt"
        with self.wine.holding("icon", windows_path(self.exe_w),
                               windows_path(out)):
            sizes = out.read_text().split("\n")
            rows = screenshot(self.wine.xvfb.display,
                              self.shots / "icon-16-32-48.png")
        self.assertEqual(sizes[:3], ["icon 16 16x16", "icon 32 32x32",
                                     "icon 48 48x48"])
        # The window shows them side by side from (8, 8): the board is brown
        # (red above green above blue), the paper nearly white.
        for left, size in ((8, 16), (32, 32), (72, 48)):
            with self.subTest(size=size):
                r, g, b = rows[8 + size * 200 // 256][left + size * 40 // 256]
                self.assertTrue(r > g > b, (r, g, b))
                paper = rows[8 + size * 90 // 256][left + size * 128 // 256]
                self.assertTrue(min(paper) > 200, paper)

    def test_tagclipw_runs_without_a_console_and_shares_tagclip_ini(self):
        zip_ = self.make("site/d1/a.zip", b"z" * 1234)
        ini = self.exe.parent / "tagclip.ini"
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                ini.unlink(missing_ok=True)
                r = self.wine.run(self.exe_w, [windows_path(zip_)], lang=lang)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                _, text = self.wine.clipboard(lang=lang)
                self.assertEqual(text, HREF % (b"d1", b"a.zip", b"a.zip",
                                               b"1,234") + CRLF)
                self.assertEqual(
                    ini.read_bytes(),
                    first_run_file("cp932", "\r\n") if lang == JA else
                    first_run_file("ascii", "\r\n", ENGLISH_HELP))
                self.assertFalse((self.exe.parent / "tagclipw.ini").exists())
        # What one program's run made, and the user then edited, is what the
        # other one reads.
        for first, second in ((self.exe, self.exe_w), (self.exe_w, self.exe)):
            with self.subTest(first=first.name):
                ini.unlink()
                r = self.wine.run(first, [windows_path(zip_)])
                self.assertEqual(r.returncode, 0)
                ini.write_bytes(ini.read_bytes().replace(
                    b"Template=<p><a", b"Template=<b>" + first.stem.encode() +
                    b"</b><a", 1))
                r = self.wine.run(second, [windows_path(zip_)])
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                _, text = self.wine.clipboard()
                self.assertTrue(text.startswith(
                    b"<b>" + first.stem.encode() + b"</b><a"), text)

    def test_an_older_tagclipw_ini_is_taken_over_once_and_whole(self):
        zip_ = self.make("site/d1/a.zip", b"z" * 5)
        folder = self.exe.parent
        ini, old = folder / "tagclip.ini", folder / "tagclipw.ini"
        # The user's file of an older version: a template of their own, a
        # section the program does not know, Japanese in CP932.
        mine = ("[href]\r\nTemplate=<w>#NAME#\r\n[自分]\r\nメモ=残す\r\n"
                .encode("cp932"))
        theirs = b"[href]\r\nTemplate=<t>#NAME#\r\n"
        read_only = ReadOnly(self)
        self.addCleanup(read_only.close)

        def completed(data, start):
            # Every line the user wrote stays, and the run added the rest.
            lines = data.split(b"\r\n")
            for line in start.split(b"\r\n"):
                self.assertIn(line, lines)
            self.assertIn(b"[tag_help]", lines)
            return True

        # (program, tagclip.ini there before, folder read-only): the
        # template the run uses, and which file the run completed, and the
        # other (None: gone; bytes: untouched).
        for program, shared, locked, used, kept, other in (
                (self.exe_w, None, False, b"<w>", ini, None),
                (self.exe, None, False, b"<w>", ini, None),
                (self.exe_w, theirs, False, b"<t>", ini, mine),
                (self.exe_w, None, True, b"<w>", old, None)):
            with self.subTest(program=program.name, shared=bool(shared),
                              locked=locked):
                read_only.close()
                ini.unlink(missing_ok=True)
                old.write_bytes(mine)
                if shared:
                    ini.write_bytes(shared)
                if locked:
                    read_only(folder)
                r = self.wine.run(program, [windows_path(zip_)])
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                _, text = self.wine.clipboard()
                self.assertEqual(text, used + b"a.zip" + CRLF)
                data = kept.read_bytes()
                completed(data, shared or mine)
                gone = old if kept == ini else ini
                if other is None:
                    self.assertFalse(gone.exists())
                else:
                    self.assertEqual(gone.read_bytes(), other)
                # Taken over once: a second run leaves both as they are.
                r = self.wine.run(program, [windows_path(zip_)])
                self.assertEqual(kept.read_bytes(), data)
                self.assertEqual(gone.exists(), other is not None)


class WineReleaseZipTest(WineProgramTestCase):
    """The zip made from both builds, unpacked under Wine into a fresh folder
    whose name is Japanese and holds a blank."""

    def setUp(self):
        super().setUp()
        self.version = os.environ["TAGCLIP_VERSION"]
        self.zip = self.dir / "dist" / f"tagclip-{self.version}-windows.zip"
        subprocess.run([sys.executable,
                        str(ROOT / "packaging/windows/make_zip.py"),
                        str(self.zip), self.version,
                        str(env_path("TAGCLIP_I686_BUILD")),
                        str(env_path("TAGCLIP_X64_BUILD"))],
                       check=True, timeout=120)
        self.unpacked = self.dir / "ダウンロード 先"
        with zipfile.ZipFile(self.zip) as z:
            z.extractall(self.unpacked)
        self.top = self.unpacked / "tagclip"
        # This build's pair: the 32-bit one at the top, the 64-bit in x64.
        self.pair = self.top / os.environ["TAGCLIP_ZIP_FOLDER"]

    def test_the_zip_holds_both_pairs_the_texts_and_the_script(self):
        with zipfile.ZipFile(self.zip) as z:
            names = sorted(z.namelist())
            top = "tagclip/"
            self.assertEqual(names, sorted(top + n for n in [
                "tagclip.exe", "tagclipw.exe", "SendTo.vbs",
                "x64/tagclip.exe", "x64/tagclipw.exe", "x64/SendTo.vbs",
                "README-ja.txt", "README-en.txt", "LICENSE.txt"]))
            for name in ("README-ja.txt", "README-en.txt"):
                data = z.read(top + name)
                # UTF-8 with a byte-order mark, CR LF only: Notepad's form.
                self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
                lines = data.decode("utf-8").split("\r\n")
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                # Every title's underline as wide as the title in Notepad's
                # fixed-width font (a Japanese character two columns).
                for above, rule in zip(lines, lines[1:]):
                    if rule and set(rule) in ({"="}, {"-"}) and above.strip():
                        self.assertEqual(len(rule), sum(
                            2 if unicodedata.east_asian_width(c) in "WF"
                            else 1 for c in above.lstrip("\ufeff")),
                            (above, rule))
            self.assertIn("ドロップ", z.read(top + "README-ja.txt").decode())
            script = z.read(top + "SendTo.vbs")
            self.assertEqual(script.count(b"\n"), script.count(b"\r\n"))
            self.assertIn("「送る」".encode("cp932"), script)

    def test_unpacked_programs_run_on_files_as_explorer_gives_them(self):
        zip_ = self.make("my site/d1/ソ表/a b.zip", b"z" * 5)
        png = self.make("pics/p.png", PNG.read_bytes())
        for program in ("tagclipw.exe", "tagclip.exe"):
            with self.subTest(program=program):
                exe = self.pair / program
                # Explorer quotes the program and every path with a blank.
                line = ('"%s" "%s" %s' % (windows_path(exe),
                                          windows_path(zip_),
                                          windows_path(png))).encode("cp932")
                r = self.wine.run_command_line(line, cwd=self.dir)
                self.assertEqual((r.returncode, r.stdout), (0, b""), r)
                _, text = self.wine.clipboard()
                self.assertEqual(
                    text,
                    HREF % ("ソ表".encode("cp932"), b"a b.zip", b"a b.zip",
                            b"5") + CRLF +
                    IMG % (b"pics", b"p.png", b"45", b"27") + CRLF)
                # Both programs of the folder keep one settings file.
                ini = self.pair / "tagclip.ini"
                self.assertFalse((self.pair / "tagclipw.ini").exists())
                self.assertEqual(ini.read_bytes(),
                                 first_run_file("cp932", "\r\n"))
                fixed, _, _ = version_info(self.wine, exe)
                self.assertEqual(fixed, self.version + ".0")

    def send_to(self, pair, lang, shot=None):
        """Runs the Send To script of `pair` by its host, as a double-click
        does, and gives the text of the message box it shows."""
        script = pair / "SendTo.vbs"
        proc = self.wine.start("wscript.exe", [windows_path(script)],
                               lang=lang)
        try:
            title, text, _ = self.wine.dialog("tagclip", lang=lang,
                                              shot=shot)
        finally:
            r = self.wine.finish(proc)
        self.assertEqual(title, "tagclip")
        return r.returncode, text

    def send_to_links(self):
        return list(self.wine.prefix.glob(
            "drive_c/users/*/AppData/Roaming/Microsoft/Windows/SendTo/*"))

    def assert_link_to(self, pair):
        """The Send To folder holds one shortcut, tagclip, to the
        tagclipw.exe of `pair`."""
        links = self.send_to_links()
        self.assertEqual([link.name for link in links], ["tagclip.lnk"])
        data = links[0].read_bytes()
        target = windows_path(pair / "tagclipw.exe")
        self.assertTrue(target.encode("utf-16-le") in data or
                        target.encode("cp932") in data, data)

    def assert_link_leads_to(self, pair):
        """The Send To folder holds one shortcut, tagclip, that the shell
        reads back as starting the tagclipw.exe of `pair`."""
        links = self.send_to_links()
        self.assertEqual([link.name for link in links], ["tagclip.lnk"])
        line_file = self.wine.work / "link.txt"
        line_file.write_bytes(("\ufeff" + windows_path(links[0])).encode(
            "utf-16-le"))
        r = self.wine.run(self.wine.probe,
                          ["link-target", windows_path(line_file)])
        self.assertEqual(r.returncode, 0, r)
        target = bytes.fromhex(r.stdout.decode().split()[1]).decode(
            "utf-16-le")
        self.assertEqual(target.lower(),
                         windows_path(pair / "tagclipw.exe").lower())

    def test_send_to_scripts_keep_one_shortcut_and_say_where_it_points(self):
        def clear():
            for link in self.send_to_links():
                link.unlink()
        self.addCleanup(clear)
        clear()
        # The script of this build's pair and of the other one in the zip.
        other = self.top / ("." if self.pair != self.top else "x64")
        here = windows_path(self.pair / "tagclipw.exe")
        there = windows_path(other / "tagclipw.exe")
        for lang, added, moved, removed, points, pointed in (
                (JA, "「送る」メニューに tagclip を入れました。",
                 "「送る」メニューの tagclip を、このフォルダーの tagclipw.exe "
                 "に向け直しました。",
                 "「送る」メニューから tagclip を取り除きました。",
                 "送り先のプログラム: ", "これまでの送り先: "),
                (WESTERN, "tagclip is now in the Send To menu.",
                 "tagclip in the Send To menu now points to the tagclipw.exe "
                 "of this folder.",
                 "tagclip is no longer in the Send To menu.",
                 "It points to ", "It pointed to ")):
            with self.subTest(lang=lang):
                shot = (env_path("TAGCLIP_BUILD") / "screenshots" /
                        f"sendto-{lang.split('.')[0]}.png")
                code, text = self.send_to(self.pair, lang, shot)
                self.assertEqual(code, 0)
                self.assertEqual(text.splitlines()[:2], [added, points + here])
                self.assert_link_to(self.pair)
                # The other folder's script takes the one shortcut over, and
                # this folder's takes it back.
                code, text = self.send_to(other, lang)
                self.assertEqual(code, 0)
                self.assertEqual(text.splitlines()[:3],
                                 [moved, points + there, pointed + here])
                self.assert_link_to(other)
                code, text = self.send_to(self.pair, lang)
                self.assertEqual(code, 0)
                self.assertEqual(text.splitlines()[:3],
                                 [moved, points + here, pointed + there])
                self.assert_link_to(self.pair)
                code, text = self.send_to(self.pair, lang)
                self.assertEqual(code, 0)
                self.assertEqual(text.splitlines()[:2], [removed,
                                                         pointed + here])
                self.assertEqual(self.send_to_links(), [])

    # The note's Send To offer and what it says was done, as the user reads
    # them.
    OFFERS = {
        JA: {"add": "「送る」メニューに tagclip を入れますか? 入れると、ファイル"
                    "を選んで右クリックし、[送る] > [tagclip] を選ぶだけで、"
                    "ドロップしたときと同じ HTML がクリップボードに入ります。",
             "remove": "「送る」メニューに tagclip が入っています。"
                       "取り除きますか?",
             "elsewhere": "「送る」メニューの tagclip は、別のプログラムを"
                          "指しています: ",
             "move": "このプログラムに向け直しますか?",
             "added": "「送る」メニューに tagclip を入れました。",
             "moved": "「送る」メニューの tagclip を、このプログラムに"
                      "向け直しました。",
             "removed": "「送る」メニューから tagclip を取り除きました。"},
        WESTERN: {"add": "Put tagclip into the Send To menu? Then choosing "
                         "Send to > tagclip on selected files puts their HTML "
                         "on the clipboard, as dropping them does.",
                  "remove": "tagclip is in the Send To menu. Take it out?",
                  "elsewhere": "tagclip in the Send To menu points to another "
                               "program: ",
                  "move": "Point it to this program?",
                  "added": "tagclip is now in the Send To menu.",
                  "moved": "tagclip in the Send To menu now points to this "
                           "program.",
                  "removed": "tagclip is no longer in the Send To menu."},
    }

    def note(self, pair, lang, answer, told=True):
        """Starts the tagclipw.exe of `pair` without files, answers its
        note's question with `answer` ("yes", "no") and reads the box that
        then says what was done (when `told`); gives the question (the
        note's text after its blank line) and what was said."""
        proc = self.wine.start(pair / "tagclipw.exe", [], lang=lang)
        try:
            _, text, _ = self.wine.dialog("tagclip", lang=lang, press=answer)
            self.assertEqual(self.wine.dialog_buttons, ["yes", "no"])
            said = None
            if told:
                _, said, _ = self.wine.dialog("tagclip", lang=lang)
                self.assertEqual(self.wine.dialog_buttons, ["ok"])
        finally:
            r = self.wine.finish(proc)
        self.assertEqual(r.returncode, 0)
        return text.split("\r\n\r\n", 1)[1], said

    def run_through_link(self, path, lang):
        """Runs the Send To entry with `path` as the shell does, and gives
        the clipboard's text once the program has replaced it (None if it
        never did, within a minute)."""
        self.wine.put_text(b"before", lang=lang)
        link = self.send_to_links()[0]
        line_file = self.wine.work / "open.txt"
        line_file.write_bytes(("\ufeff%s\n\"%s\"" % (
            windows_path(link), windows_path(path))).encode("utf-16-le"))
        r = self.wine.run(self.wine.probe,
                          ["open-link", windows_path(line_file)], lang=lang)
        self.assertEqual(r.returncode, 0)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            _, text = self.wine.clipboard(lang=lang)
            if text != b"before":
                return text
        return None

    def clear_send_to(self):
        for link in self.send_to_links():
            link.unlink()

    def test_the_note_puts_send_to_in_points_it_here_and_takes_it_out(self):
        self.addCleanup(self.clear_send_to)
        zip_ = self.make("site/d1/a.zip", b"z" * 5)
        other = self.top / ("." if self.pair != self.top else "x64")
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                said = self.OFFERS[lang]
                self.clear_send_to()
                self.assertEqual(self.note(self.pair, lang, "yes"),
                                 (said["add"], said["added"]))
                self.assert_link_leads_to(self.pair)
                self.assertEqual(self.run_through_link(zip_, lang),
                                 HREF % (b"d1", b"a.zip", b"a.zip", b"5") +
                                 CRLF)
                # Asked again: it offers to take it out; no leaves it.
                self.assertEqual(self.note(self.pair, lang, "no", False),
                                 (said["remove"], None))
                self.assert_link_leads_to(self.pair)
                # The other folder's program finds it pointing elsewhere.
                self.assertEqual(
                    self.note(other, lang, "yes"),
                    (said["elsewhere"] + windows_path(
                        self.pair / "tagclipw.exe") + "\r\n" + said["move"],
                     said["moved"]))
                self.assert_link_leads_to(other)
                self.assertEqual(self.note(other, lang, "yes"),
                                 (said["remove"], said["removed"]))
                self.assertEqual(self.send_to_links(), [])

    def test_a_new_version_unpacked_over_keeps_settings_and_send_to(self):
        self.addCleanup(self.clear_send_to)
        self.clear_send_to()
        zip_ = self.make("site/d1/a.zip", b"z" * 5)
        self.note(self.pair, WESTERN, "yes")
        ini = self.pair / "tagclip.ini"
        ini.write_bytes(ini.read_bytes().replace(
            b"Template=<p><a", b"Template=<mine><a", 1))
        edited = ini.read_bytes()
        newer = self.dir / "dist" / "tagclip-9.9.9-windows.zip"
        subprocess.run([sys.executable,
                        str(ROOT / "packaging/windows/make_zip.py"),
                        str(newer), "9.9.9",
                        str(env_path("TAGCLIP_I686_BUILD")),
                        str(env_path("TAGCLIP_X64_BUILD"))],
                       check=True, timeout=120)
        with zipfile.ZipFile(newer) as z:
            z.extractall(self.unpacked)
        self.assertIn("9.9.9", (self.top / "README-en.txt").read_text(
            encoding="utf-8-sig"))
        self.assertEqual(ini.read_bytes(), edited)
        self.assert_link_leads_to(self.pair)
        text = self.run_through_link(zip_, WESTERN)
        self.assertTrue(text and text.startswith(b"<mine><a"), text)
        self.assertEqual(ini.read_bytes(), edited)


if __name__ == "__main__":
    unittest.main()
