"""Edits the boxes of an ISO media file: parsed into a tree, changed, written
back (the movie box after the media data, so that chunk offsets hold)."""
import struct
CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts", b"dinf", b"udta", b"mvex", b"moof", b"traf"}
SAMPLE_ENTRY_HEAD = {b"avc1": 78, b"avc3": 78, b"hvc1": 78, b"hev1": 78, b"vp09": 78, b"av01": 78, b"mp4v": 78, b"encv": 78, b"mp4a": 28}
class Box:
    def __init__(self, type, data=b"", kids=None, head=b""):
        self.type, self.data, self.kids, self.head = type, data, kids, head
    def bytes(self):
        body = self.head + (b"".join(k.bytes() for k in self.kids) if self.kids is not None else self.data)
        return struct.pack(">I4s", 8 + len(body), self.type) + body
    def find(self, *path):
        out = []
        for k in self.kids or []:
            if k.type == path[0]:
                out += [k] if len(path) == 1 else k.find(*path[1:])
        return out
def parse(data):
    boxes, i = [], 0
    while i + 8 <= len(data):
        size, t = struct.unpack(">I4s", data[i:i+8])
        hdr = 8
        if size == 1: size = struct.unpack(">Q", data[i+8:i+16])[0]; hdr = 16
        if size == 0: size = len(data) - i
        body = data[i+hdr:i+size]
        if t in CONTAINERS: b = Box(t, kids=parse(body))
        elif t == b"stsd": b = Box(t, head=body[:8], kids=parse(body[8:]))
        elif t in SAMPLE_ENTRY_HEAD:
            n = SAMPLE_ENTRY_HEAD[t]; b = Box(t, head=body[:n], kids=parse(body[n:]))
        else: b = Box(t, data=body)
        boxes.append(b); i += size
    return boxes
class File:
    def __init__(self, path): self.boxes = parse(open(path, "rb").read()); self.root = Box(b"root", kids=self.boxes)
    def save(self, path):
        # moov must stay after mdat, or chunk offsets are off
        types = [b.type for b in self.boxes]
        assert types.index(b"moov") > types.index(b"mdat"), types
        open(path, "wb").write(b"".join(b.bytes() for b in self.boxes))
    def traks(self): return self.root.find(b"moov", b"trak")
    def video_entry(self, trak=0):
        return self.traks()[trak].find(b"mdia", b"minf", b"stbl", b"stsd")[0].kids[0]
def tkhd_set(trak, width=None, height=None, matrix=None, flags=None):
    t = trak.find(b"tkhd")[0]; d = bytearray(t.data)
    v = d[0]; off = 4 + (32 if v == 1 else 20) + 8 + 8  # after version/flags, times..duration, reserved, layer..volume
    # layout v0: vf(4) ctime(4) mtime(4) id(4) res(4) dur(4) res(8) layer(2) alt(2) vol(2) res(2) matrix(36) w(4) h(4)
    moff = 4 + (8+8+4+4+8 if v == 1 else 4+4+4+4+4) + 8 + 8
    if matrix is not None: d[moff:moff+36] = struct.pack(">9i", *matrix)
    if width is not None: d[moff+36:moff+40] = struct.pack(">I", int(width * 65536))
    if height is not None: d[moff+40:moff+44] = struct.pack(">I", int(height * 65536))
    if flags is not None: d[1:4] = flags.to_bytes(3, "big")
    t.data = bytes(d)
def entry_size(entry, w, h):
    d = bytearray(entry.head); d[24:26] = struct.pack(">H", w); d[26:28] = struct.pack(">H", h); entry.head = bytes(d)
def add_pasp(entry, h, v): entry.kids = [k for k in entry.kids if k.type != b"pasp"] + [Box(b"pasp", struct.pack(">II", h, v))]
FIX = 65536; W = 1 << 30
def rot(deg):
    return {0: [FIX,0,0,0,FIX,0,0,0,W], 90: [0,FIX,0,-FIX,0,0,0,0,W], 180: [-FIX,0,0,0,-FIX,0,0,0,W], 270: [0,-FIX,0,FIX,0,0,0,0,W]}[deg]
def full_set_duration(box, seconds=None, raw=None):
    d = bytearray(box.data); v = d[0]
    if v == 1: ts_off, dur_off, n = 20, 24, 8
    else: ts_off, dur_off, n = 12, 16, 4
    ts = struct.unpack(">I", d[ts_off:ts_off+4])[0]
    val = raw if raw is not None else int(seconds * ts)
    d[dur_off:dur_off+n] = val.to_bytes(n, "big"); box.data = bytes(d)
def mvhd(f): return f.root.find(b"moov", b"mvhd")[0]
def mdhd(trak): return trak.find(b"mdia", b"mdhd")[0]
def tkhd_dur(trak, raw):
    t = trak.find(b"tkhd")[0]; d = bytearray(t.data); v = d[0]
    off = 28 if v == 1 else 20; n = 8 if v == 1 else 4
    d[off:off+n] = raw.to_bytes(n, "big"); t.data = bytes(d)
def elst(trak): return trak.find(b"edts", b"elst")[0]
def elst_set(trak, entries, version=0):
    # entries: list of (segment_duration, media_time, rate)
    d = bytes([version,0,0,0]) + struct.pack(">I", len(entries))
    for sd, mt, r in entries:
        d += (struct.pack(">qq", sd, mt) if version else struct.pack(">Ii", sd, mt)) + struct.pack(">hh", r, 0)
    elst(trak).data = d
def drop_edts(trak): trak.kids = [k for k in trak.kids if k.type != b"edts"]
def show(f):
    for t in f.traks():
        print(' elst', elst(t).data.hex() if t.find(b"edts") else None, 'mdhd', mdhd(t).data.hex())
    print(' mvhd', mvhd(f).data[:20].hex())
