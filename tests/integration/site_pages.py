"""What the site tests of both programs share: a web server on the loopback
address that serves a site's folder while a test needs it, the pages made
of a run's snippets at several depths of the site, and what headless
Chromium makes of them."""

import functools
import http.server
import os
import threading
import urllib.parse
from pathlib import Path

from browser import load_url
from pages import HEIGHT, PAGE_SCRIPT, WIDTH, density

# A picture linked and shown by its path from the site's root, at its CSS
# size, in a figure the page script reads.
SITE_TEMPLATE = (
    '<figure><a href="#PATH_URL#" title="#NAME_HTML#">'
    '<img src="#PATH_URL#" alt="#NAME_NO_EXT_HTML#" '
    "width=#WIDTH_CSS# height=#HEIGHT_CSS#></a></figure>")

# Pages at the top of the site, one folder down and three folders down: the
# same snippets must work from each.
PAGE_DEPTHS = ["index.html", "blog/page.html", "blog/2024/04/page.html"]


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class SiteServer:
    """Serves `root` on 127.0.0.1 at a free port until closed."""

    def __init__(self, root):
        handler = functools.partial(_Quiet, directory=str(root))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      handler)
        self.thread = threading.Thread(target=self.server.serve_forever,
                                       kwargs={"poll_interval": 0.05},
                                       daemon=True)
        self.thread.start()
        self.base = f"http://127.0.0.1:{self.server.server_port}/"

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def write_pages(site, snippets, charset):
    """The snippets as pages at every depth of `site`; their paths below
    it."""
    for relative in PAGE_DEPTHS:
        page = Path(site) / relative
        page.parent.mkdir(parents=True, exist_ok=True)
        page.write_bytes(b"<!doctype html><meta charset=" + charset.encode()
                         + b"><body>\r\n" + snippets + PAGE_SCRIPT.encode())
    return PAGE_DEPTHS


def served_file(test, server, site, url):
    """The file below `site` that `url` of `server` names, as the server
    reads the URL's path."""
    parts = urllib.parse.urlsplit(url)
    test.assertEqual(f"{parts.scheme}://{parts.netloc}/", server.base, url)
    return Path(site) / os.fsdecode(
        urllib.parse.unquote_to_bytes(parts.path.lstrip("/")))


def check_site(test, site, snippets, paths, charset="utf-8"):
    """From every page of the site, served by a local server, every figure
    links to its file and shows it at the tag's size."""
    write_pages(site, snippets, charset)
    with SiteServer(site) as server:
        for relative in PAGE_DEPTHS:
            rows = load_url(server.base + relative)
            test.assertEqual(len(rows), len(paths), relative)
            for row, path in zip(rows, paths):
                with test.subTest(page=relative, file=str(path)):
                    test.assertEqual(served_file(test, server, site,
                                                 row["href"]), path)
                    test.assertEqual(served_file(test, server, site,
                                                 row["src"]), path)
                    test.assertTrue(row["loaded"], row)
                    d = density(path.name)
                    test.assertEqual(tuple(row["shown"]),
                                     (WIDTH // d, HEIGHT // d))
                    test.assertEqual((int(row["width"]), int(row["height"])),
                                     tuple(row["shown"]))
