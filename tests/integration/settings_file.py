"""What the settings-file tests of both programs share: the entries a run
writes, and a reader of profile files that looks at entries only."""

import os
import re
import shutil
import subprocess

from harness import JA, WESTERN

# What the program says it does, in its help and when started without files.
WHAT_IT_DOES = {
    JA: "ファイルごとに HTML (アーカイブにはダウンロードリンク、画像には幅と"
        "高さ入りの img タグ) を作り、クリップボードに入れます。",
    WESTERN: "Puts HTML for each file on the clipboard: a download link for "
             "archives, an image tag with its width and height for pictures.",
}


def help_text(lang, version, program, line_end="\r\n"):
    """The help the program prints, in `lang`'s language, its lines ended
    by `line_end`."""
    lines = {
        JA: [f"使い方: {program} [ファイル]...", WHAT_IT_DOES[JA],
             "どの拡張子に何を書くかは、設定ファイル (INI) で決めます。",
             "  --help, -h, /?  この説明を表示します",
             "  --version       バージョンを表示します"],
        WESTERN: [f"Usage: {program} [FILE]...", WHAT_IT_DOES[WESTERN],
                  "Which extensions get which template is set in the "
                  "settings file (INI).",
                  "  --help, -h, /?  show this help",
                  "  --version       show the version"],
    }[lang]
    return line_end.join([f"tagclip {version}", *lines]) + line_end


HREF_TEMPLATE = ('<p><a target="download" href="#DIR1#/#NAME#">'
                 '#NAME#(#SIZE#bytes)</a>')
IMG_TEMPLATE = ('<p>#CRLF#<br><img src="#DIR1#/#NAME#" width=#WIDTH# '
                'height=#HEIGHT#>')
VIDEO_TEMPLATE = ('<p>#CRLF#<br><video src="#DIR1#/#NAME#" width=#WIDTH# '
                  'height=#HEIGHT# controls></video>')

SETTINGS = [
    ("href", "Extention", ".zip;.lzh;"),
    ("href", "Template", HREF_TEMPLATE),
    ("img", "Extention", ".png;.jpg;.gif;"),
    ("img", "Template", IMG_TEMPLATE),
    ("video", "Extention", ".mp4;.webm;.mov;.m4v;.mkv;"),
    ("video", "Template", VIDEO_TEMPLATE),
]
HELP = [
    ("help", "機能",
     "ドロップしたファイルの情報を書式にしたがってクリップボードにコピー"),
    # The lines after the first one came later: a run adds them after it.
    ("help", "種類の追加",
     "Extention= と Template= を持つセクションを書くと種類が増えます。"
     "例: [pdf] の下に Extention=.pdf; と "
     'Template=<a href="#PATH_URL#">#NAME_HTML#</a> の 2 行'),
    ("help", "サイト",
     "[site] の Root= にサイトのルートのフォルダを書くと、#PATH_URL# が"
     "そこからのパスになります。; で区切って複数、設定ファイルのフォルダからの"
     "相対パスも書けます"),
    ("tag_help", "#NAME#", "ファイル名"),
    ("tag_help", "#SIZE#", "ファイルのサイズ(byte)"),
    ("tag_help", "#WIDTH#", "画像の幅"),
    ("tag_help", "#HEIGHT#", "画像の高さ"),
    ("tag_help", "#DIR1#", "ひとつ上のフォルダ名"),
    ("tag_help", "#DIR2#", "ふたつ上のフォルダ名"),
    ("tag_help", "#CRLF#", "改行"),
    ("tag_help", "#NAME_URL#", "URL 用に符号化したファイル名"),
    ("tag_help", "#DIR1_URL#",
     "URL 用に符号化したひとつ上のフォルダ名 (ないときは .)"),
    ("tag_help", "#DIR2_URL#",
     "URL 用に符号化したふたつ上のフォルダ名 (ないときは .)"),
    ("tag_help", "#NAME_HTML#",
     "HTML 用に & < > \" ' を文字参照にしたファイル名"),
    ("tag_help", "#DIR1_HTML#", "HTML 用のひとつ上のフォルダ名"),
    ("tag_help", "#DIR2_HTML#", "HTML 用のふたつ上のフォルダ名"),
    ("tag_help", "#NAME_NO_EXT#", "拡張子を除いたファイル名"),
    ("tag_help", "#NAME_NO_EXT_HTML#", "HTML 用の拡張子を除いたファイル名"),
    ("tag_help", "#SIZE_READABLE#", "読みやすいファイルのサイズ (1.2 MB など)"),
    ("tag_help", "#WIDTH_CSS#",
     "CSS ピクセルでの幅 (名前が @2x、@3x で終わる画像は 2 分の 1、3 分の 1)"),
    ("tag_help", "#HEIGHT_CSS#", "CSS ピクセルでの高さ (@2x、@3x は幅と同じ)"),
    ("tag_help", "#DURATION#",
     "動画の長さ (m:ss、1 時間からは h:mm:ss、秒未満は切り捨て。ないときは空)"),
    ("tag_help", "#PATH_URL#",
     "[site] の Root からの URL パス (/ で始まる)。どの Root の下にもない"
     "ファイルは file: の URL"),
]
# The same in English, which the Windows programs write where the ANSI code
# page is not 932 and cannot show the Japanese.
ENGLISH_HELP = [
    ("help", "Function",
     "copies the information of the dropped files to the clipboard, "
     "following the template"),
    ("help", "Kinds",
     "a section with Extention= and Template= adds a kind, for instance "
     "[pdf] with the two lines Extention=.pdf; and "
     'Template=<a href="#PATH_URL#">#NAME_HTML#</a>'),
    ("help", "Site",
     "the site's root folders in [site] Root= make #PATH_URL# the path from "
     "there; several separated by ;, relative ones from the settings file's "
     "folder"),
    ("tag_help", "#NAME#", "file name"),
    ("tag_help", "#SIZE#", "size of the file (byte)"),
    ("tag_help", "#WIDTH#", "width of the picture"),
    ("tag_help", "#HEIGHT#", "height of the picture"),
    ("tag_help", "#DIR1#", "name of the folder one level up"),
    ("tag_help", "#DIR2#", "name of the folder two levels up"),
    ("tag_help", "#CRLF#", "line break"),
    ("tag_help", "#NAME_URL#", "file name encoded for a URL"),
    ("tag_help", "#DIR1_URL#", "name of the folder one level up, encoded for "
     "a URL (. when there is none)"),
    ("tag_help", "#DIR2_URL#", "name of the folder two levels up, encoded for "
     "a URL (. when there is none)"),
    ("tag_help", "#NAME_HTML#",
     "file name with & < > \" ' as HTML character references"),
    ("tag_help", "#DIR1_HTML#", "name of the folder one level up, for HTML"),
    ("tag_help", "#DIR2_HTML#", "name of the folder two levels up, for HTML"),
    ("tag_help", "#NAME_NO_EXT#", "file name without its extension"),
    ("tag_help", "#NAME_NO_EXT_HTML#",
     "file name without its extension, for HTML"),
    ("tag_help", "#SIZE_READABLE#",
     "size of the file for readers (1.2 MB and the like)"),
    ("tag_help", "#WIDTH_CSS#", "width in CSS pixels (a half or a third for a "
     "picture whose name ends in @2x or @3x)"),
    ("tag_help", "#HEIGHT_CSS#",
     "height in CSS pixels (@2x and @3x as for the width)"),
    ("tag_help", "#DURATION#", "length of the video (m:ss, h:mm:ss from one "
     "hour, parts of a second dropped; empty when there is none)"),
    ("tag_help", "#PATH_URL#", "URL path from the [site] Root that holds the "
     "file (it begins with /); the file: URL for a file under no Root"),
]


def first_run_file(encoding, line_end, help_entries=HELP):
    """The bytes of the settings file that a run without one makes."""
    lines, section = [], None
    for s, key, value in SETTINGS + help_entries:
        if s != section:
            lines.append(f"[{s}]")
            section = s
        lines.append(f"{key}={value}")
    return "".join(line + line_end for line in lines).encode(encoding)


BLANKS = " \t\n\v\f\r\x1a"


def entries(data, encoding):
    """(section, key, value) of every entry in file order: lines end at CR
    LF, LF or CR, blanks around names and values do not count, ";" begins a
    remark."""
    found, section = [], None
    for line in re.split("\r\n|\r|\n", data.decode(encoding)):
        s = line.strip(BLANKS)
        if s.startswith("[") and "]" in s:
            section = s[1:s.index("]")].strip(BLANKS)
        elif section is not None and not s.startswith(";") and "=" in s:
            key, value = s.split("=", 1)
            found.append((section, key.strip(BLANKS), value.strip(BLANKS)))
    return found


def value(found, section, key):
    """The first entry's value, names matched without regard to case."""
    for s, k, v in found:
        if s.lower() == section.lower() and k.lower() == key.lower():
            return v
    return None


def count(found, section, key):
    return sum(1 for s, k, _ in found
               if s.lower() == section.lower() and k.lower() == key.lower())


class ReadOnly:
    """Makes files and folders read-only for every user, root included (whom
    permissions do not stop, so the immutable attribute is set too), and
    undoes it on close."""

    def __init__(self, test):
        self.test, self.paths = test, []

    def __call__(self, path):
        os.chmod(path, os.stat(path).st_mode & ~0o222)
        if os.geteuid() == 0:
            r = subprocess.run(["chattr", "+i", str(path)],
                               capture_output=True)
            if r.returncode != 0:
                # Without it, root would write the file: the test could not
                # show anything, so it fails rather than pass unseen.
                self.test.fail("the file system cannot make files "
                               "immutable: " + r.stderr.decode())
        self.paths.append(path)

    def close(self):
        for path in reversed(self.paths):
            if os.geteuid() == 0:
                subprocess.run(["chattr", "-i", str(path)],
                               capture_output=True)
            os.chmod(path, os.stat(path).st_mode | 0o200)
        self.paths = []


class SettingsBehaviours:
    """The settings file's behaviours that both programs share, one body
    each, mixed into each program's test class; the harness's class gives
    the program (run_program, read_clipboard, settings_file and its
    encoding and line end)."""

    def setUp(self):
        super().setUp()
        self.read_only = ReadOnly(self)

    def tearDown(self):
        self.read_only.close()
        super().tearDown()

    def run_ok(self, *args, lang=JA):
        r = self.run_program(*args, lang=lang)
        self.assertEqual((r.returncode, r.stdout), (0, b""), r)

    def help_entries(self, lang):
        """The help texts a run in `lang` writes."""
        return HELP

    def first_run_bytes(self, lang=JA):
        return first_run_file(self.settings_encoding, self.settings_line_end,
                              self.help_entries(lang))

    def settings_entries(self):
        return entries(self.settings_file.read_bytes(), self.settings_encoding)

    def others_beside_settings(self):
        """The files beside the settings file but the program itself."""
        return sorted(set(os.listdir(self.settings_file.parent))
                      - {self.exe.name})

    def test_first_run_writes_every_entry_and_nothing_else(self):
        for lang in (JA, WESTERN, "C"):
            with self.subTest(lang=lang):
                self.settings_file.unlink(missing_ok=True)
                if self.settings_file.parent != self.exe.parent:
                    shutil.rmtree(self.settings_file.parent,
                                  ignore_errors=True)
                self.run_ok(lang=lang)
                # The help texts in the settings' encoding.
                self.assertEqual(self.settings_file.read_bytes(),
                                 self.first_run_bytes(lang))
                self.assertEqual(self.others_beside_settings(),
                                 [self.settings_file.name])

    def test_two_runs_leave_one_entry_per_key(self):
        self.run_ok()
        self.run_ok()
        self.assertEqual(self.settings_file.read_bytes(),
                         self.first_run_bytes())
        found = self.settings_entries()
        for s, k, _ in found:
            self.assertEqual(count(found, s, k), 1, (s, k))

    def test_read_values_are_used_and_written_back(self):
        # Lists are lower-cased, a double-byte character in them kept as it
        # is (ア is 0x83 0x41 in CP932); templates are kept, long ones whole,
        # an empty one gives an empty snippet; entries of the user's own and
        # edited help texts: the first stay, the second are restored.
        long_template = "<A>" + "x" * 3000 + "#NAME#"
        end = self.settings_line_end
        self.settings_file.parent.mkdir(exist_ok=True)
        self.settings_file.write_bytes(end.join([
            "[href]", "Extention=.ZIP;.RAR;ア;", "Template=" + long_template,
            "[img]", "Template=", "[mine]", "keep=1", "[tag_help]",
            "#NAME#=edited", "#MINE#=kept", ""]).encode(self.settings_encoding))
        rar = self.make("data/a.RAR", b"r")
        png = self.make("data/b.png", b"p")
        self.run_ok(rar, png)
        self.assertEqual(self.read_clipboard(),
                         ("<A>" + "x" * 3000 + "a.RAR\r\n\r\n").encode())
        found = self.settings_entries()
        self.assertEqual(value(found, "href", "Extention"), ".zip;.rar;ア;")
        self.assertEqual(value(found, "href", "Template"), long_template)
        self.assertEqual(value(found, "img", "Template"), "")
        self.assertEqual(value(found, "img", "Extention"), ".png;.jpg;.gif;")
        self.assertEqual(value(found, "mine", "keep"), "1")
        self.assertEqual(value(found, "tag_help", "#MINE#"), "kept")
        for s, k, v in HELP:
            self.assertEqual(value(found, s, k), v)

    def test_read_only_file_is_used_but_left_unchanged(self):
        before = b"[href]\r\nExtention=.RAR;\r\nTemplate=<#NAME#>\r\n"
        self.settings_file.parent.mkdir(exist_ok=True)
        self.settings_file.write_bytes(before)
        self.read_only(self.settings_file)
        rar = self.make("a.RaR", b"r")
        self.run_ok(rar)
        self.assertEqual(self.read_clipboard(), b"<a.RaR>\r\n")
        self.assertEqual(self.settings_file.read_bytes(), before)
        self.assertEqual(self.others_beside_settings(),
                         [self.settings_file.name])

    def test_read_only_folder_without_a_file(self):
        folder = self.settings_file.parent
        folder.mkdir(exist_ok=True)
        self.read_only(folder)
        zip_ = self.make("d/a.zip", b"zz")
        self.run_ok(zip_)
        self.assertEqual(self.others_beside_settings(), [])
        self.assertEqual(
            self.read_clipboard(),
            HREF_TEMPLATE.replace("#DIR1#", "d").replace("#NAME#", "a.zip")
            .replace("#SIZE#", "2").encode() + b"\r\n")
