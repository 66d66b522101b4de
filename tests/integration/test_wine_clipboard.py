"""The Windows programs' clipboard under Wine: the text as CF_TEXT, as
CF_UNICODETEXT converted from the ANSI code page and with CF_LOCALE, in one
opening; a clipboard busy for a moment is waited for, one held longer is
reported, by tagclipw.exe in a message box with the error icon that offers
to try again."""

import shutil
import unittest

from harness import JA, WESTERN, WineProgramTestCase, env_path, windows_path

CRLF = b"\r\n"
HREF = b'<p><a target="download" href="%s/%s">%s(%sbytes)</a>'
CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, CF_LOCALE = 1, 7, 13, 16
# "クリップボードを開くことができません" in CP932.
CLIPBOARD_MESSAGE = "クリップボードを開くことができません".encode("cp932")
REPORT = (r"^Exception Exception in module %s at [0-9A-F]{8}\.\r\n")
# tagclipw.exe's box when another program holds the clipboard.
HELD_TITLE = {JA: "コピーされませんでした - tagclip",
              WESTERN: "Nothing was copied - tagclip"}
HELD_TEXT = {
    JA: "ほかのプログラムがクリップボードを使っています。\n"
        "そのプログラムを閉じるか、使い終わるのを待ってから、[再試行] を押して"
        "ください。",
    WESTERN: "Another program is using the clipboard.\n"
             "Close that program or wait until it is done, then choose "
             "Retry.",
}


def href(dir1, name, size):
    return HREF % (dir1, name, name, size)


class WineClipboardTest(WineProgramTestCase):
    def setUp(self):
        super().setUp()
        self.zip = self.make("d/a.zip", b"abc")

    def command_line(self, exe, *paths):
        return b" ".join([b'"%s"' % windows_path(exe).encode()] +
                         [b'"%s"' % windows_path(p).encode("cp932")
                          for p in paths])

    def test_the_text_goes_on_as_ansi_and_unicode_with_its_locale(self):
        # ソ is 83 5C and 表 is 95 5C in CP932: second bytes that are
        # backslashes. The western names are CP1252.
        cases = [(JA, "ソ表/表 ソ.zip", "cp932", 0x0411),
                 (WESTERN, "café/naïve.zip", "cp1252", 0x0409)]
        for lang, relative, code_page, lcid in cases:
            with self.subTest(lang=lang):
                path = self.make(relative, b"12345")
                folder, name = relative.split("/")
                # A picture from before must not stay beside the text.
                self.wine.put_picture(lang=lang)
                r = self.wine.run(self.exe, [windows_path(path)], lang=lang)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                formats, text, unicode, locale = self.wine.clipboard_blocks(
                    lang=lang)
                self.assertEqual(text, href(folder.encode(code_page),
                                            name.encode(code_page),
                                            b"5") + CRLF)
                # The Unicode text is the exact conversion of the ANSI bytes.
                self.assertEqual(unicode, text.decode(code_page))
                self.assertEqual(locale, lcid)
                # The program's own three come first, in the order it placed
                # them; after them only what Wine makes from them (from a
                # lone CF_TEXT it lists CF_TEXT, CF_LOCALE, CF_OEMTEXT,
                # CF_UNICODETEXT).
                self.assertEqual(formats, [CF_TEXT, CF_UNICODETEXT, CF_LOCALE,
                                           CF_OEMTEXT])

    def test_a_clipboard_busy_for_a_moment_is_waited_for(self):
        for ms in (50, 300):
            with self.subTest(ms=ms):
                self.wine.put_text(b"before")
                r = self.wine.run_holding_clipboard(
                    ms, self.command_line(self.exe, self.zip))
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(self.wine.clipboard()[1],
                                 href(b"d", b"a.zip", b"3") + CRLF)

    def test_an_open_refused_once_is_tried_again(self):
        # The program's own system-call table refuses the first opening.
        fault_runner = self.dir / "bin" / "tagclip.exe"
        shutil.copy(env_path("TAGCLIP_FAULT_RUNNER"), fault_runner)
        self.wine.put_text(b"before")
        r = self.wine.run(fault_runner, [windows_path(self.zip)],
                          env={"TAGCLIP_FAULT": "OpenClipboard:1:5"})
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.wine.clipboard()[1],
                         href(b"d", b"a.zip", b"3") + CRLF)

    def test_a_clipboard_held_for_seconds_is_reported_and_left_alone(self):
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.wine.put_text(b"before", lang=lang)
                r = self.wine.run_holding_clipboard(
                    5000, self.command_line(self.exe, self.zip), lang=lang)
                self.assertEqual(r.returncode, 1)
                self.assertRegex(r.stdout.decode("cp932"),
                                 REPORT % r"tagclip\.exe")
                self.assertTrue(r.stdout.endswith(
                    b".\r\n" + CLIPBOARD_MESSAGE + b".\r\n\r\n"))
                self.assertEqual(self.wine.clipboard(lang=lang)[1], b"before")

    def test_a_console_shows_the_report_in_japanese_whatever_the_code_page(self):
        # A console window shows the text through the wide call; a file or
        # pipe gets the CP932 bytes (test_wine_driver).
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                with self.wine.hold_clipboard(lang=lang):
                    code, shown = self.wine.run_on_terminal(
                        self.exe, [windows_path(self.zip)], lang=lang)
                self.assertEqual(code, 1)
                self.assertIn("クリップボードを開くことができません.".encode(), shown)

    def test_tagclipw_says_who_holds_the_clipboard_and_offers_retry(self):
        exe = self.dir / "bin" / "tagclipw.exe"
        shutil.copy(env_path("TAGCLIP_EXE_W"), exe)
        shots = env_path("TAGCLIP_BUILD") / "screenshots"
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.wine.put_text(b"before", lang=lang)
                with self.wine.hold_clipboard(lang=lang):
                    proc = self.wine.start(exe, [windows_path(self.zip)],
                                           lang=lang)
                    title, text, icon = self.wine.dialog(
                        HELD_TITLE[lang], lang=lang, press="cancel",
                        shot=shots / f"held-{lang.split('.')[0]}.png")
                    r = self.wine.finish(proc)
                self.assertEqual((r.returncode, r.stdout), (1, b""))
                self.assertEqual(title, HELD_TITLE[lang])
                self.assertEqual(self.wine.dialog_buttons, ["retry", "cancel"])
                # The error icon is a red disc (with a white cross).
                self.assertIsNotNone(icon)
                h, w = len(icon), len(icon[0])
                red, green, blue = icon[h // 2][w // 5]
                self.assertTrue(red > 150 and green < 100 and blue < 100,
                                icon[h // 2][w // 5])
                # Why, and what to do, in the language of the code page.
                self.assertEqual(text, HELD_TEXT[lang])
                self.assertEqual(self.wine.clipboard(lang=lang)[1], b"before")

    def test_tagclipw_tries_again_when_asked_with_the_same_text(self):
        exe = self.dir / "bin" / "tagclipw.exe"
        shutil.copy(env_path("TAGCLIP_EXE_W"), exe)
        for lang in (JA, WESTERN):
            with self.subTest(lang=lang):
                self.wine.put_text(b"before", lang=lang)
                with self.wine.hold_clipboard(lang=lang) as held:
                    proc = self.wine.start(exe, [windows_path(self.zip)],
                                           lang=lang)
                    # Retry while the clipboard is still held: the box comes
                    # again, and the clipboard is as it was.
                    _, first, _ = self.wine.dialog(HELD_TITLE[lang],
                                                   lang=lang, press="retry")
                    _, again, _ = self.wine.dialog(
                        HELD_TITLE[lang], lang=lang, press="retry",
                        before=lambda: held.__exit__(None, None, None))
                    self.assertEqual(self.wine.dialog_buttons,
                                     ["retry", "cancel"])
                    r = self.wine.finish(proc)
                self.assertEqual(first, HELD_TEXT[lang])
                self.assertEqual(again, HELD_TEXT[lang])
                # Retry once the other program has let it go: the text is
                # there, and the run ends well.
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(self.wine.clipboard(lang=lang)[1],
                                 href(b"d", b"a.zip", b"3") + CRLF)


if __name__ == "__main__":
    unittest.main()
