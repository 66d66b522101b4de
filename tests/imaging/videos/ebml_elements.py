"""Edits the elements of a Matroska file: parsed into a tree, changed, written
back with eight-byte sizes (seek entries and cues go stale; playing from the
start reads neither)."""
import struct
MASTERS = {0x1A45DFA3, 0x18538067, 0x114D9B74, 0x4DBB, 0x1549A966, 0x1654AE6B, 0xAE, 0xE0, 0xE1, 0x1F43B675, 0x1C53BB6B, 0xBB, 0xB7, 0x1254C367, 0x7373, 0x63C0, 0x67C8, 0x55B0, 0xA0}
def rd_id(d, i):
    b = d[i]; n = 1
    while not (b & (0x80 >> (n-1))): n += 1
    return int.from_bytes(d[i:i+n], "big"), i + n
def rd_size(d, i):
    b = d[i]; n = 1
    while not (b & (0x80 >> (n-1))): n += 1
    v = b & ((0x80 >> (n-1)) - 1)
    for k in range(1, n): v = (v << 8) | d[i+k]
    unknown = v == (1 << (7*n)) - 1
    return (None if unknown else v), i + n
class El:
    def __init__(self, id, data=b"", kids=None): self.id, self.data, self.kids = id, data, kids
    def body(self): return b"".join(k.bytes() for k in self.kids) if self.kids is not None else self.data
    def bytes(self):
        b = self.body(); n = len(b)
        idb = self.id.to_bytes((self.id.bit_length() + 7) // 8, "big")
        return idb + (0x01 << 56 | n).to_bytes(8, "big") + b
    def find(self, *path):
        out = []
        for k in self.kids or []:
            if k.id == path[0]: out += [k] if len(path) == 1 else k.find(*path[1:])
        return out
    def set(self, id, data, where=None):
        for k in self.kids:
            if k.id == id: k.data = data; return
        self.kids.append(El(id, data))
    def drop(self, id): self.kids = [k for k in self.kids if k.id != id]
def parse(d, i=0, end=None):
    end = len(d) if end is None else end; out = []
    while i < end:
        id, j = rd_id(d, i); size, j = rd_size(d, j)
        e = j + size if size is not None else end
        out.append(El(id, kids=parse(d, j, e)) if id in MASTERS else El(id, d[j:e])); i = e
    return out
def uint(v, n=None): n = n or max(1, (v.bit_length() + 7) // 8); return v.to_bytes(n, "big")
def load(p): return El(0, kids=parse(open(p, "rb").read()))
def save(root, p): open(p, "wb").write(b"".join(k.bytes() for k in root.kids))
SEG, TRACKS, ENTRY, VIDEO, INFO = 0x18538067, 0x1654AE6B, 0xAE, 0xE0, 0x1549A966
def video(root, n=0): return [t for t in root.find(SEG, TRACKS, ENTRY) if t.find(VIDEO)][n].find(VIDEO)[0]
