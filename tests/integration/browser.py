"""Headless Chromium for the tests that load pages made of a run's
snippets: finding it, and the rows a page's script writes into its DOM."""

import html
import json
import os
import re
import shutil
import subprocess
import tempfile


def chromium():
    """The browser's path; the tests need it (scripts/deps test)."""
    for name in ("chromium", "chromium-browser"):
        if path := shutil.which(name):
            return path
    raise AssertionError("chromium is needed (scripts/deps test)")


def load(page):
    """The rows the page's script writes into <pre id="result"> as JSON."""
    return load_url(page.as_uri())


def load_url(url):
    """The same for a page at `url` (a local server's, say)."""
    profile = tempfile.mkdtemp(prefix="tagclip-chromium-")
    try:
        args = [chromium(), "--headless", "--disable-gpu", "--disable-quic",
                "--no-first-run",
                "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--allow-file-access-from-files",
                f"--user-data-dir={profile}", "--virtual-time-budget=10000",
                "--no-proxy-server", "--dump-dom", url]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # refused to root otherwise
        r = subprocess.run(args, capture_output=True, timeout=120,
                           env={**os.environ, "HOME": profile})
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    found = re.search(rb'<pre id="result">(.*?)</pre>', r.stdout, re.S)
    if not found:
        raise AssertionError(r.stderr.decode(errors="replace")[-2000:])
    return json.loads(html.unescape(found[1].decode()))
