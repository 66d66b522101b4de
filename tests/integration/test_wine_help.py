"""The Windows programs' help and version under Wine, in Japanese where the
ANSI code page is 932 and in English elsewhere: a lone "/?", "--help", "-h"
or "--version" prints them (tagclipw.exe shows them in a box) and leaves the
settings file alone; tagclipw.exe started without files shows what it is,
and makes its settings file as ever."""

import os
import shutil
import unittest

from harness import JA, WESTERN, WineProgramTestCase, env_path, windows_path
from settings_file import ENGLISH_HELP, HELP, WHAT_IT_DOES, ReadOnly, \
    first_run_file, help_text

class WineHelpTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        self.version = os.environ["TAGCLIP_VERSION"]
        self.exe_w = self.dir / "bin" / "tagclipw.exe"
        shutil.copy(env_path("TAGCLIP_EXE_W"), self.exe_w)

    def test_help_and_version_are_printed_and_touch_nothing(self):
        for lang in (JA, WESTERN):
            for option in ("/?", "--help", "-h", "--version"):
                with self.subTest(lang=lang, option=option):
                    self.wine.put_text(b"before", lang=lang)
                    r = self.wine.run(self.exe, [option], lang=lang)
                    expected = (help_text(lang, self.version, "tagclip.exe")
                                if option != "--version" else
                                f"tagclip {self.version}\r\n")
                    self.assertEqual((r.returncode, r.stdout),
                                     (0, expected.encode("cp932")))
                    self.assertFalse(self.settings_file.exists())
                    self.assertEqual(self.read_clipboard(lang=lang),
                                     b"before")

    def test_a_file_named_like_an_option_is_taken_as_a_file(self):
        (self.dir / "--help").write_bytes(b"12")
        r = self.wine.run(self.exe, ["--help"], lang=JA, cwd=self.dir)
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.settings_file.read_bytes(),
                         first_run_file("cp932", "\r\n"))

    def test_tagclipw_shows_help_and_what_it_is_in_a_box(self):
        shots = env_path("TAGCLIP_BUILD") / "screenshots"
        ini = self.exe_w.parent / "tagclip.ini"
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                ini.unlink(missing_ok=True)
                proc = self.wine.start(self.exe_w, ["/?"], lang=lang)
                title, text, icon = self.wine.dialog("tagclip", lang=lang)
                r = self.wine.finish(proc)
                self.assertEqual((r.returncode, title), (0, "tagclip"))
                self.assertEqual(text + "\r\n", help_text(
                    lang, self.version, "tagclipw.exe"))
                self.assertFalse(ini.exists())
                # Double-clicked, without files: what it is, how it is used,
                # where its settings file is, in a box with the information
                # icon (a blue disc), and the settings file made; after a
                # blank line, a question on the Send To menu, answered no.
                proc = self.wine.start(self.exe_w, [], lang=lang)
                title, text, icon = self.wine.dialog(
                    "tagclip", lang=lang,
                    shot=shots / f"about-{lang.split('.')[0]}.png",
                    press="no")
                r = self.wine.finish(proc)
                self.assertEqual((r.returncode, title), (0, "tagclip"))
                self.assertEqual(self.wine.dialog_buttons, ["yes", "no"])
                text, question = text.split("\r\n\r\n")
                self.assertIn("「送る」" if lang == JA else "Send To",
                              question)
                drop, settings = {
                    JA: ("使うときは、このプログラムのアイコン (ショートカット"
                         "やランチャーでもかまいません) にファイルをドロップ"
                         "します。", "設定ファイル: "),
                    WESTERN: ("To use it, drop files on its icon: the program "
                              "itself, a shortcut or a launcher.",
                              "Settings file: "),
                }[lang]
                self.assertEqual(text, "\r\n".join([
                    f"tagclip {self.version}", WHAT_IT_DOES[lang], drop,
                    settings + windows_path(ini)]))
                self.assertIsNotNone(icon)
                h, w = len(icon), len(icon[0])
                red, green, blue = icon[h // 2][w // 5]
                self.assertTrue(blue > 150 and red < 120, (red, green, blue))
                # Its help in English where the code page cannot show the
                # Japanese one.
                self.assertEqual(ini.read_bytes(), first_run_file(
                    "cp932", "\r\n",
                    HELP if lang == JA else ENGLISH_HELP))

    def test_tagclipw_tells_why_files_made_nothing(self):
        site = self.dir / "site"
        files = [self.make("site/b.jpeg", b"x"), self.make("site/a.webp", b"x"),
                 self.make("site/c.JPEG", b"x"), site / "pictures",
                 site / "gone.png"]
        files[3].mkdir()
        shots = env_path("TAGCLIP_BUILD") / "screenshots"
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.wine.put_text(b"before", lang=lang)
                proc = self.wine.start(self.exe_w,
                                       [windows_path(f) for f in files],
                                       lang=lang)
                title = {JA: "コピーされませんでした - tagclip",
                         WESTERN: "Nothing was copied - tagclip"}[lang]
                shown, text, icon = self.wine.dialog(
                    title, lang=lang,
                    shot=shots / f"nothing-made-{lang.split('.')[0]}.png")
                r = self.wine.finish(proc)
                self.assertEqual((r.returncode, r.stdout, shown),
                                 (0, b"", title))
                self.assertEqual(self.wine.dialog_buttons, ["ok"])
                # The settings file the run made beside the program, and the
                # extensions it lists.
                ini, = self.exe_w.parent.glob("*.ini")
                known = " ".join(
                    ext for line in ini.read_text("cp932").splitlines()
                    if line.startswith("Extention=")
                    for ext in line.removeprefix("Extention=").split(";")
                    if ext)
                self.assertEqual(text, {
                    WESTERN: "None of the 5 files given made a snippet; the "
                             "clipboard is as it was.\n"
                             "No kind lists their extension: 3 (.jpeg .webp)"
                             "\nNot found: 1\nFolders: 1\n"
                             f"Extensions in the settings: {known}\n"
                             "To take such files, add their extension to a "
                             "kind's Extention in the settings file: "
                             f"{windows_path(ini)}",
                    JA: "渡された 5 個のファイルからは何も作られず、クリップ"
                        "ボードはそのままです。\n"
                        "拡張子がどの種類にも登録されていないもの: 3 個 "
                        "(.jpeg .webp)\n見つからないもの: 1 個\n"
                        "フォルダ: 1 個\n"
                        f"設定にある拡張子: {known}\n"
                        "受け付けるには、設定ファイルの Extention にその拡張子"
                        f"を書き足してください: {windows_path(ini)}",
                }[lang])
                # The information icon: a blue disc.
                h, w = len(icon), len(icon[0])
                red, green, blue = icon[h // 2][w // 5]
                self.assertTrue(blue > 150 and red < 120, (red, green, blue))
                self.assertEqual(self.read_clipboard(lang=lang), b"before")
        # The console program stays silent: no box, nothing printed.
        r = self.wine.run(self.exe, [windows_path(f) for f in files], lang=JA)
        self.assertEqual((r.returncode, r.stdout), (0, b""))

    def test_the_note_names_the_settings_file_exactly_and_if_not_made(self):
        read_only = ReadOnly(self)
        self.addCleanup(read_only.close)
        # (locale, folder, read-only): the note's settings line. The folders'
        # names hold what neither code page has (ツール in 1252, é in 932).
        said = {JA: ("設定ファイル: ", " (作れませんでした)"),
                WESTERN: ("Settings file: ", " (could not be made)")}
        for lang, folder, locked in ((JA, "Café ツール", False),
                                     (WESTERN, "Café ツール", False),
                                     (JA, "読めない", True),
                                     (WESTERN, "ro", True)):
            with self.subTest(lang=lang, folder=folder, locked=locked):
                exe = self.dir / folder / "tagclipw.exe"
                exe.parent.mkdir(exist_ok=True)
                shutil.copy(env_path("TAGCLIP_EXE_W"), exe)
                if locked:
                    read_only(exe.parent)
                proc = self.wine.start(exe, [], lang=lang)
                _, text, _ = self.wine.dialog("tagclip", lang=lang,
                                              press="no")
                r = self.wine.finish(proc)
                self.assertEqual(r.returncode, 0)
                ini = exe.parent / "tagclip.ini"
                line = said[lang][0] + windows_path(ini) + (
                    said[lang][1] if locked else "")
                self.assertIn(line, text.split("\r\n"))
                self.assertEqual(ini.exists(), not locked)


if __name__ == "__main__":
    unittest.main()
