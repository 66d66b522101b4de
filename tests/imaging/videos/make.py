#!/usr/bin/env python3
"""Remakes the video fixtures: short clips from ffmpeg (scripts/deps
fixtures), then the boxes and elements ffmpeg does not write, changed by hand.
The sizes and lengths Chromium shows for them are in videos.tsv, measured
with tests/integration/video_pages.py."""

import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from ebml_elements import INFO, SEG, El, load, save, uint, video
from iso_boxes import (FIX, W, Box, File, add_pasp, drop_edts, elst_set,
                       entry_size, full_set_duration, mdhd, rot, tkhd_set)

HERE = Path(__file__).resolve().parent


def ffmpeg(out, *args, size="320x240", seconds="0.3"):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc=size={size}:rate=10", "-t", seconds, *args,
                    "-fflags", "+bitexact", str(out)], check=True)


def base(tmp):
    """The clips everything else is made from."""
    h264 = ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0"]
    ffmpeg(tmp / "h264.mp4", *h264)
    ffmpeg(HERE / "h264-crop.mp4", *h264, size="320x180")
    ffmpeg(HERE / "h264.mov", *h264)
    ffmpeg(HERE / "h264.m4v", *h264, "-f", "ipod")
    ffmpeg(HERE / "h264-moov-first.mp4", *h264, "-movflags", "+faststart")
    ffmpeg(tmp / "long.mp4", *h264, "-movflags", "+faststart", seconds="3")
    # Movie fragments after an empty movie box, and after one with samples.
    ffmpeg(HERE / "fragmented.mp4", *h264, "-g", "5", "-movflags",
           "frag_keyframe+empty_moov", size="160x120", seconds="2")
    ffmpeg(HERE / "fragmented-after-samples.mp4", *h264, "-g", "5",
           "-movflags", "frag_keyframe", size="160x120", seconds="2")
    # Frames decoded before they are shown, as most encoders make them.
    ffmpeg(HERE / "b-frames.mp4", "-c:v", "libx264", "-pix_fmt", "yuv420p")
    ffmpeg(tmp / "b-frames.mp4", "-c:v", "libx264", "-pix_fmt", "yuv420p")
    ffmpeg(tmp / "vp9.mp4", "-c:v", "libvpx-vp9")
    ffmpeg(tmp / "av1.mp4", "-c:v", "libaom-av1", "-cpu-used", "8")
    ffmpeg(tmp / "hevc.mp4", "-c:v", "libx265", "-tag:v", "hvc1",
           "-x265-params", "log-level=error")
    # Coded 320 by 184, shown less its conformance window.
    ffmpeg(HERE / "hevc-cropped.mp4", "-c:v", "libx265", "-tag:v", "hvc1",
           "-x265-params", "log-level=error", size="320x180")
    ffmpeg(HERE / "mpeg4-visual.mp4", "-c:v", "mpeg4")
    ffmpeg(tmp / "vp8.webm", "-c:v", "libvpx")
    ffmpeg(tmp / "long.webm", "-c:v", "libvpx", seconds="3")
    ffmpeg(tmp / "two-seconds.webm", "-c:v", "libvpx", seconds="2")
    ffmpeg(tmp / "wide.webm", "-c:v", "libvpx", size="8200x64",
           seconds="0.2")
    ffmpeg(HERE / "vp9.webm", "-c:v", "libvpx-vp9")
    ffmpeg(HERE / "av1.webm", "-c:v", "libaom-av1", "-cpu-used", "8")
    ffmpeg(HERE / "h264.mkv", *h264)
    # A sample aspect in the H.264 parameter set (and in the container).
    ffmpeg(tmp / "sar.mp4", "-vf", "setsar=2", *h264)
    ffmpeg(tmp / "sar.mkv", "-vf", "setsar=2", *h264)
    ffmpeg(HERE / "hevc.mkv", "-c:v", "libx265", "-x265-params",
           "log-level=error")
    ffmpeg(HERE / "theora.mkv", "-c:v", "libtheora")
    ffmpeg(HERE / "stereo-side-by-side-halved.webm", "-c:v", "libvpx",
           "-metadata:s:v", "stereo_mode=left_right")
    two = ["-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "0.3"]
    ffmpeg(tmp / "two.mp4", *two, "-map", "0", "-map", "1", *h264)
    ffmpeg(HERE / "two-tracks-small-first.mp4", *two, "-map", "1", "-map",
           "0", *h264)
    ffmpeg(HERE / "two-tracks-small-first.webm", *two, "-map", "1", "-map",
           "0", "-c:v", "libvpx")
    sine = ["-f", "lavfi", "-i", "sine", "-t", "0.3"]
    ffmpeg(HERE / "audio-and-video.mp4", *sine, *h264, "-c:a", "aac")
    subprocess.run(["ffmpeg", "-v", "error", "-y", *sine, "-c:a", "aac",
                    str(HERE / "audio.m4a")], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", *sine, "-c:a", "libopus",
                    str(HERE / "audio.webm")], check=True)


def iso(tmp, source, name, *changes):
    f = File(tmp / source)
    for change in changes:
        change(f)
    f.save(HERE / name)


def matroska(tmp, name, *changes):
    root = load(tmp / "vp8.webm")
    for change in changes:
        change(root)
    save(root, HERE / name)


def mdat_64(f):
    """The media data's size in the 64-bit form, chunk offsets moved on."""
    f.boxes = [Box(b"mdat", b"\0\0\0\0" + b.data) if b.type == b"mdat" else b
               for b in f.boxes]
    for stco in f.root.find(b"moov", b"trak", b"mdia", b"minf", b"stbl",
                            b"stco"):
        n = struct.unpack(">I", stco.data[4:8])[0]
        offsets = struct.unpack(f">{n}I", stco.data[8:8 + 4 * n])
        stco.data = stco.data[:8] + struct.pack(f">{n}I",
                                                *(o + 8 for o in offsets))


def save_mdat_64(tmp):
    f = File(tmp / "h264.mp4")
    mdat_64(f)
    data = b"".join(
        struct.pack(">I4sQ", 1, b"mdat", 16 + len(b.data) - 4) + b.data[4:]
        if b.type == b"mdat" else b.bytes() for b in f.boxes)
    (HERE / "mdat-64-bit-size.mp4").write_bytes(data)


def main():
    with tempfile.TemporaryDirectory() as t:
        tmp = Path(t)
        base(tmp)
        (HERE / "h264.mp4").write_bytes((tmp / "h264.mp4").read_bytes())
        (HERE / "vp8.webm").write_bytes((tmp / "vp8.webm").read_bytes())
        entry = lambda f: f.video_entry()
        track = lambda f, n=0: f.traks()[n]
        iso(tmp, "h264.mp4", "entry-size-ignored.mp4",
            lambda f: entry_size(entry(f), 640, 480))
        iso(tmp, "h264.mp4", "entry-size-none.mp4",
            lambda f: entry_size(entry(f), 0, 0))
        iso(tmp, "h264.mp4", "track-size-ignored.mp4",
            lambda f: tkhd_set(track(f), 640, 240))
        for h, v in [(2, 1), (1, 2), (4, 3), (100, 1), (1000, 1), (0, 1)]:
            iso(tmp, "h264.mp4", f"pasp-{h}-{v}.mp4",
                lambda f, h=h, v=v: add_pasp(entry(f), h, v))
        for d in (90, 180, 270):
            iso(tmp, "h264.mp4", f"turned-{d}.mp4",
                lambda f, d=d: tkhd_set(track(f), matrix=rot(d)))
        iso(tmp, "h264.mp4", "mirrored.mp4", lambda f: tkhd_set(
            track(f), matrix=[-FIX, 0, 0, 0, FIX, 0, 0, 0, W]))
        iso(tmp, "h264.mp4", "mirrored-turned.mp4", lambda f: tkhd_set(
            track(f), matrix=[0, FIX, 0, FIX, 0, 0, 0, 0, W]))
        iso(tmp, "h264.mp4", "turned-45.mp4", lambda f: tkhd_set(
            track(f), matrix=[46341, 46341, 0, -46341, 46341, 0, 0, 0, W]))
        iso(tmp, "h264.mp4", "scaled-2.mp4", lambda f: tkhd_set(
            track(f), matrix=[2 * FIX, 0, 0, 0, FIX, 0, 0, 0, W]))
        iso(tmp, "h264.mp4", "turned-90-pasp-2-1.mp4",
            lambda f: tkhd_set(track(f), matrix=rot(90)),
            lambda f: add_pasp(entry(f), 2, 1))
        iso(tmp, "h264.mp4", "mdhd-longer.mp4",
            lambda f: full_set_duration(mdhd(track(f)), 10))
        iso(tmp, "h264.mp4", "mdhd-zero.mp4",
            lambda f: full_set_duration(mdhd(track(f)), raw=0))
        iso(tmp, "h264.mp4", "edit-list-none.mp4",
            lambda f: drop_edts(track(f)))
        iso(tmp, "h264.mp4", "edit-list-longer.mp4",
            lambda f: elst_set(track(f), [(10000, 0, 1)]))
        iso(tmp, "b-frames.mp4", "b-frames-no-edit-list.mp4",
            lambda f: drop_edts(track(f)))
        iso(tmp, "sar.mp4", "bitstream-ratio.mp4", lambda f: setattr(
            entry(f), "kids",
            [k for k in entry(f).kids if k.type != b"pasp"]))
        iso(tmp, "sar.mp4", "pasp-1-1-over-bitstream-ratio.mp4",
            lambda f: add_pasp(entry(f), 1, 1))
        for name, change in [
                ("bitstream-ratio.mkv",
                 lambda v: (v.drop(0x54B0), v.drop(0x54BA))),
                ("display-over-bitstream-ratio.mkv",
                 lambda v: (v.set(0x54B0, uint(320)), v.set(0x54BA, uint(240)),
                            v.drop(0x54B2)))]:
            root = load(tmp / "sar.mkv")
            change(video(root))
            save(root, HERE / name)
        iso(tmp, "two.mp4", "two-tracks.mp4")
        iso(tmp, "two.mp4", "two-tracks-first-disabled.mp4",
            lambda f: tkhd_set(track(f), flags=0))
        iso(tmp, "two.mp4", "two-tracks-lower-id-second.mp4", lambda f: (
            lambda m: m.kids.__setitem__(slice(1, 3), m.kids[1:3][::-1]))(
                f.root.find(b"moov")[0]))
        iso(tmp, "vp9.mp4", "vp9.mp4")
        iso(tmp, "vp9.mp4", "vp9-pasp-2-1.mp4",
            lambda f: add_pasp(entry(f), 2, 1))
        iso(tmp, "av1.mp4", "av1.mp4")
        iso(tmp, "av1.mp4", "av1-entry-size-ignored.mp4",
            lambda f: entry_size(entry(f), 640, 480))
        iso(tmp, "hevc.mp4", "hevc.mp4")
        iso(tmp, "hevc.mp4", "hevc-turned-90.mp4",
            lambda f: tkhd_set(track(f), matrix=rot(90)))
        save_mdat_64(tmp)
        whole = (tmp / "h264.mp4").read_bytes()
        (HERE / "cut-in-moov.mp4").write_bytes(whole[:-200])
        (HERE / "cut-in-mdat-before-moov.mp4").write_bytes(whole[:3000])
        long = (tmp / "long.mp4").read_bytes()
        (HERE / "cut-in-mdat.mp4").write_bytes(long[:len(long) * 2 // 3])
        ids = dict(PW=0xB0, DW=0x54B0, DH=0x54BA, UNIT=0x54B2, STEREO=0x53B8,
                   CB=0x54AA, CT=0x54BB, CL=0x54CC, CR=0x54DD)
        def v(**kv):
            return lambda r: [video(r).set(ids[k], uint(x))
                              for k, x in kv.items()]
        matroska(tmp, "pixel-size-ignored.webm", v(PW=640))
        matroska(tmp, "display-width.webm", v(DW=640))
        matroska(tmp, "display-height.webm", v(DH=480))
        matroska(tmp, "display-same-ratio.webm", v(DW=640, DH=480))
        matroska(tmp, "display-unit-ratio.webm", v(DW=16, DH=9, UNIT=3))
        matroska(tmp, "display-unit-cm.webm", v(DW=16, DH=9, UNIT=1))
        matroska(tmp, "crop-alone.webm", v(CB=40, CT=20, CL=10, CR=30))
        matroska(tmp, "crop-and-display.webm",
                 v(CB=40, CL=10, DW=600, DH=200))
        for mode in (1, 3, 4, 6, 8, 11, 13):
            matroska(tmp, f"stereo-{mode}.webm", v(STEREO=mode))
        matroska(tmp, "display-32767.webm", v(DW=32767))
        matroska(tmp, "display-32768.webm", v(DW=32768))
        matroska(tmp, "duration-float.webm", lambda r: r.find(
            SEG, INFO)[0].set(0x4489, struct.pack(">f", 1234.5)))
        matroska(tmp, "timecode-scale.webm", lambda r: r.find(
            SEG, INFO)[0].set(0x2AD7B1, uint(2000000)))
        # Shown 8200 by 32767: more than 2^28 pixels, each side in bounds.
        root = load(tmp / "wide.webm")
        video(root).set(0x54B0, uint(8200))
        video(root).set(0x54BA, uint(32767))
        save(root, HERE / "display-268-megapixels.webm")
        no_duration = lambda r: r.find(SEG, INFO)[0].drop(0x4489)
        matroska(tmp, "duration-none.webm", no_duration)
        root = load(tmp / "two-seconds.webm")
        no_duration(root)
        save(root, HERE / "duration-none-two-seconds.webm")
        # As a recorder writes it: the segment's size unknown, no cues.
        root = load(tmp / "vp8.webm")
        no_duration(root)
        for cues_or_seeks in (0x1C53BB6B, 0x114D9B74):
            root.find(SEG)[0].drop(cues_or_seeks)
        data = b"".join(k.bytes() for k in root.kids)
        at = data.find(bytes.fromhex("18538067")) + 4
        data = data[:at] + b"\x01" + b"\xff" * 7 + data[at + 8:]
        (HERE / "duration-none-unknown-size.webm").write_bytes(data)
        whole = (tmp / "vp8.webm").read_bytes()
        (HERE / "cut-in-tracks.webm").write_bytes(whole[:200])
        long = (tmp / "long.webm").read_bytes()
        (HERE / "cut-in-cluster.webm").write_bytes(long[:len(long) * 2 // 3])


if __name__ == "__main__":
    sys.exit(main())
