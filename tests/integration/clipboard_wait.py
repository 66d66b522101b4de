"""Reading the X clipboard after a run: xclip serves the text from a child it
forks, which takes the selection a moment after the program has ended."""

import time

from harness import xclip_read


def clipboard_once_it_holds(display, expected, timeout=30):
    """The clipboard's bytes once they are `expected`, or what it holds when
    the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        got = xclip_read(display)
        if got == expected or time.monotonic() > deadline:
            return got
        time.sleep(0.05)
