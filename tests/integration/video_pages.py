"""Videos in headless Chromium: the video fixtures and their table, and what
the browser reports of each <video> of a page once it shows its first frame.
The browser is driven over its DevTools pipe so that a test waits for the
state it needs (bounded) rather than for a fixed time."""

import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from browser import chromium
from pictures import copy_fixtures

VIDEOS = Path(__file__).resolve().parent.parent / "imaging" / "videos"


def fixtures():
    """The rows of videos.tsv: (name, width, height, duration or None,
    how it shows: shown, audio, none or hevc)."""
    rows = []
    for line in (VIDEOS / "videos.tsv").read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        name, width, height, duration, shows = line.split("\t")
        rows.append((name, int(width), int(height),
                     None if duration == "-" else float(duration), shows))
    return rows


# The extensions of the built-in video kind.
VIDEO_EXTENSIONS = (".mp4", ".webm", ".mov", ".m4v", ".mkv")


def of_video_kind():
    """The fixtures the built-in video kind takes, by their extension."""
    return [r for r in fixtures() if r[0].endswith(VIDEO_EXTENSIONS)]


def copy_videos(folder, names):
    """Copies of the fixtures `names` in `folder`; their paths."""
    return copy_fixtures(folder, names, VIDEOS)


def video_sizes(snippets, encoding="utf-8"):
    """(src, width, height) of each <video> tag in the clipboard text."""
    return [(src, int(w), int(h)) for src, w, h in re.findall(
        r'<video src="([^"]*)" width=(\d+) height=(\d+)',
        snippets.decode(encoding))]


class Browser:
    """Headless Chromium with its DevTools protocol on a pipe (fds 3 and 4);
    stopped when the block ends."""

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="tagclip-chromium-")
        to_browser, self.sending = os.pipe()
        self.receiving, from_browser = os.pipe()

        def pipes_at_3_and_4():
            a, b = os.dup(to_browser), os.dup(from_browser)
            os.dup2(a, 3)
            os.dup2(b, 4)

        args = [chromium(), "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--autoplay-policy=no-user-gesture-required",
                "--allow-file-access-from-files",
                f"--user-data-dir={self.profile}", "--remote-debugging-pipe",
                "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # refused to root otherwise
        self.process = subprocess.Popen(
            args, preexec_fn=pipes_at_3_and_4,
            pass_fds=(3, 4, to_browser, from_browser),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env={**os.environ, "HOME": self.profile})
        os.close(to_browser)
        os.close(from_browser)
        self.pending = b""
        self.last_id = 0
        return self

    def __exit__(self, *exc):
        os.close(self.sending)
        os.close(self.receiving)
        self.process.kill()
        self.process.wait(timeout=60)
        shutil.rmtree(self.profile, ignore_errors=True)

    def receive(self, done, what, timeout):
        """Reads messages until `done(message)` holds for one; returns it."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" in self.pending:
                text, self.pending = self.pending.split(b"\0", 1)
                message = json.loads(text)
                if done(message):
                    return message
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{what}: nothing in {timeout} s")
            if select.select([self.receiving], [], [], left)[0]:
                chunk = os.read(self.receiving, 1 << 20)
                if not chunk:
                    raise AssertionError("the browser has ended")
                self.pending += chunk

    def call(self, method, params=None, session=None, timeout=60):
        self.last_id += 1
        message = {"id": self.last_id, "method": method,
                   "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.sending, json.dumps(message).encode() + b"\0")
        # Events that come before the answer are of no use here.
        answer = self.receive(lambda m: m.get("id") == self.last_id, method,
                              timeout)
        if "error" in answer:
            raise AssertionError(f"{method}: {answer['error']}")
        return answer["result"]

    def evaluate(self, page, expression, timeout=120):
        """The value of `expression` (awaited) in `page` once it loaded."""
        target = self.call("Target.createTarget",
                           {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=session)
        self.call("Page.navigate", {"url": page.as_uri()}, session)
        self.receive(lambda m: m.get("method") == "Page.loadEventFired" and
                     m.get("sessionId") == session, "the page's load event",
                     timeout)
        result = self.call("Runtime.evaluate",
                           {"expression": expression, "awaitPromise": True,
                            "returnByValue": True}, session, timeout)
        if "exceptionDetails" in result:
            raise AssertionError(result["exceptionDetails"])
        self.call("Target.closeTarget", {"targetId": target})
        return result["result"].get("value")


# Each <video> of the page, muted and played: its state once it has shown
# its first frame ("shown"), has loaded without a picture ("audio") or
# failed ("none"); "waiting" if none of these came within the bound. A
# video shown before its length is known (a WebM file that states none is
# read to its end for it) is reported once the length is known too.
REPORT = """
Promise.all([...document.querySelectorAll('video')].map(v =>
  new Promise(done => {
    let over = false;
    const finish = (state) => {
      if (over) return;
      over = true;
      done({src: v.getAttribute('src'), state,
            width: v.getAttribute('width'), height: v.getAttribute('height'),
            videoWidth: v.videoWidth, videoHeight: v.videoHeight,
            duration: isFinite(v.duration) ? v.duration : null});
    };
    const watch = () => {
      if (v.error) return finish('none');
      if (v.readyState >= 1 && v.videoWidth == 0) return finish('audio');
      if (v.readyState >= 2 && !v.shown) {
        v.requestVideoFrameCallback(() => { v.shown = true; watch(); });
      }
      if (v.shown && isFinite(v.duration)) finish('shown');
    };
    v.muted = true;
    for (const e of ['loadedmetadata', 'loadeddata', 'durationchange',
                     'error']) {
      v.addEventListener(e, watch);
    }
    watch();
    v.play().catch(() => {});
    setTimeout(() => finish('waiting'), %d);
  })))
"""


def report(page, bound_ms=30000):
    """The rows REPORT gives for the <video> elements of `page`."""
    with Browser() as browser:
        return browser.evaluate(page, REPORT % bound_ms,
                                timeout=bound_ms / 1000 + 60)


def show(names, folder):
    """The rows for a page of one <video> per fixture in `names`, copied
    into `folder`."""
    copy_videos(folder, names)
    page = folder / "videos.html"
    page.write_text("<!doctype html><meta charset=utf-8><body>\n" + "".join(
        f'<video preload=auto src="{name}"></video>\n' for name in names))
    return report(page)
