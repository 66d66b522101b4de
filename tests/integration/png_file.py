"""PNG files written by hand, for the test pictures, the screenshots and the
bench's corpus: 8-bit grey or truecolour, every row unfiltered."""

import io
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
GREY, RGB = 0, 2  # the colour types written


def chunk(kind, data):
    """One chunk: length, kind, data and CRC."""
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data)))


def write(out, width, height, rows=None, colour=RGB, level=6, idat_size=None):
    """Writes a PNG to the binary file `out`, its rows taken one by one from
    `rows` (each the bytes of a row's samples); with no rows, only the
    signature, the header, an empty data chunk (browsers refuse a PNG
    without one) and the end, all a size reader needs. The picture data
    goes in chunks of `idat_size` bytes, or in one."""
    out.write(SIGNATURE + chunk(b"IHDR", struct.pack(
        ">IIBBBBB", width, height, 8, colour, 0, 0, 0)))
    if rows is not None:
        squeeze = zlib.compressobj(level)
        pending = bytearray()
        for row in rows:
            pending += squeeze.compress(b"\0" + row)
            while idat_size and len(pending) >= idat_size:
                out.write(chunk(b"IDAT", bytes(pending[:idat_size])))
                del pending[:idat_size]
        pending += squeeze.flush()
        step = idat_size or max(len(pending), 1)
        for i in range(0, len(pending), step):
            out.write(chunk(b"IDAT", bytes(pending[i:i + step])))
    else:
        out.write(chunk(b"IDAT", b""))
    out.write(chunk(b"IEND", b""))


def png(width, height, rows=None, **options):
    """The bytes of the PNG `write` writes."""
    out = io.BytesIO()
    write(out, width, height, rows, **options)
    return out.getvalue()


def rgb_rows(pixels):
    """Rows of (r, g, b) as the rows `write` takes."""
    return (bytes(v for px in row for v in px) for row in pixels)
