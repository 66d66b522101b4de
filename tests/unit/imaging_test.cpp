// Picture sizes from their headers: the fixtures, damaged and lying headers,
// the read budget (portable).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fakes/fake_platform.h"
#include "imaging/measure.h"
#include "imaging/memory_file.h"
#include "imaging/picture_size.h"

namespace tagclip::imaging {

// gtest finds this printer by argument-dependent lookup, so it stands outside the unnamed
// namespace below. With it a failed comparison prints sizes such as 45x27 instead of raw bytes.
void PrintTo(const ImageSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

namespace {

// One row of the fixture table: a file name below the fixtures folder and the size the reader must
// report for it, after turning and cutting.
struct Fixture {
  std::string name;
  ImageSize size;
};

std::string FixturePath(const std::string& name) {
  // TAGCLIP_FIXTURES is a macro the build has to define as a string. Wrapping it in std::string
  // makes the + a string concatenation even when it is a plain literal.
  return std::string(TAGCLIP_FIXTURES) + "/" + name;
}

// Takes the whole file in one go through its stream buffer. A file that cannot be opened gives an
// empty string and no error, so callers that need the content must test for that. Binary mode
// keeps line-end bytes inside pictures from being translated on Windows.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Reads the table afresh on each call. If sizes.tsv is missing the result is an empty list, and a
// loop over it would pass without testing anything.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;
  std::istringstream table(Slurp(FixturePath("sizes.tsv")));
  for (std::string line; std::getline(table, line);) {
    // Blank lines and lines starting with "#" hold no fixture.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    Fixture f;
    // The fields are split at any white space, not just at tabs, so a fixture's name must not
    // contain a space.
    row >> f.name >> f.size.width >> f.size.height;
    fixtures.push_back(f);
  }
  return fixtures;
}

// The common way from bytes to a size: wraps the bytes as an in-memory file and runs the reader on
// it. Without a name the reader gets PictureName::kAny, so the format has to come from the bytes.
// Tests that look at the read counters build their own MemoryFile instead, since this one is gone
// on return.
ImageSize SizeOf(const std::string& bytes,
                 PictureName name = PictureName::kAny) {
  MemoryFile file(bytes);
  return ReadPictureSize(file, name);
}

// The casts to char keep the low eight bits, so anything above 16 bits is dropped silently:
// 0x10002 comes out as 00 02. Callers with larger values need Be32.
std::string Be16(unsigned v) { return {char(v >> 8), char(v)}; }
// Built from two halves, high half first: 0x00010002 gives 00 01 00 02.
std::string Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
std::string Le16(unsigned v) { return {char(v), char(v >> 8)}; }
// The low half goes first here, and Le16 puts the low byte first within each half: 54 gives 36 00
// 00 00 in hexadecimal.
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// Takes ints so that values above 0x7F need no cast at the call, and keeps zero bytes, at which a
// string built from a plain literal would end.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

TEST(ReadPictureSize, GivesEveryFixtureItsShownSize) {
  std::vector<Fixture> fixtures = Fixtures();
  // Guards against a missing or truncated table, with which the loop below would run over nothing
  // and pass.
  ASSERT_GT(fixtures.size(), 40u);
  for (const Fixture& f : fixtures) {
    std::string bytes = Slurp(FixturePath(f.name));
    ASSERT_FALSE(bytes.empty()) << f.name;
    MemoryFile file(bytes);
    // The fixture's own name is passed along as the hint, as opposed to SizeOf's default of kAny.
    EXPECT_EQ(ReadPictureSize(file, PictureNameOf(f.name)), f.size) << f.name;
    // A few small reads, however long the file.
    EXPECT_LE(file.reads(), 3) << f.name;
    // The bytes asked for are bounded as well as the number of calls: three reads of 4,096 bytes,
    // 12,288 in total. Without this a single read of the whole file would satisfy the limit on
    // calls.
    EXPECT_LE(file.requested(), 3 * 4096u) << f.name;
  }
}

// Cuts each fixture at every length from 0 to one byte short of the whole. A cut file may give
// nothing or the right size, but never another size, since a wrong size would go unnoticed where a
// missing one shows.
TEST(ReadPictureSize, TruncatedFixturesGiveTheSizeOrNothing) {
  // The one exception, as Chromium shows it: an extended WebP whose canvas
  // does not match its frame, cut before the frame's header, is shown at the
  // canvas's size.
  struct Cut {
    std::string name;
    // The first length at which the exception no longer holds; the test below uses it as an
    // exclusive bound.
    std::size_t before;
    ImageSize size;
  };
  const Cut canvas_only = {"webp-canvas-larger.webp", 48, {51, 30}};
  for (const Fixture& f : Fixtures()) {
    std::string bytes = Slurp(FixturePath(f.name));
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      ImageSize got = SizeOf(bytes.substr(0, n), PictureNameOf(f.name));
      // The RIFF header takes 12 bytes and the VP8X chunk 8 + 10, which makes 30; the next chunk's
      // 8-byte header then ends at 38. From there up to 47 bytes the canvas is known and a frame
      // is announced, but its own size cannot be read yet.
      if (f.name == canvas_only.name && n >= 38 && n < canvas_only.before) {
        EXPECT_EQ(got, canvas_only.size) << f.name << " cut at " << n;
      } else if (!(got == ImageSize{})) {
        // Reached only when some size was given; getting nothing is accepted at any cut, so no
        // assertion is made for it.
        EXPECT_EQ(got, f.size) << f.name << " cut at " << n;
      }
    }
    // Cut in the header itself, nothing can be read.
    EXPECT_EQ(SizeOf(bytes.substr(0, 10), PictureNameOf(f.name)), ImageSize{})
        << f.name;
  }
}

// Pieces of a JPEG.
std::string Segment(int marker, const std::string& payload) {
  // The length field counts its own two bytes but not the marker, hence the + 2. A payload of 6
  // bytes is written as FF, marker, 00 08, payload.
  return Bytes({0xFF, marker}) + Be16(payload.size() + 2) + payload;
}
// The smallest valid frame header: 8-bit samples and a single component with id 1, sampling 1 by 1
// and quantisation table 0. The format stores the height before the width, so the arguments are
// written in reverse order.
std::string Frame(int marker, unsigned w, unsigned h) {
  return Segment(marker,
                 Bytes({8}) + Be16(h) + Be16(w) + Bytes({1, 1, 0x11, 0}));
}
const std::string kSoi = Bytes({0xFF, 0xD8});
// Names the single component, id 1, that Frame declares, over the full coefficient range 0 to 63.
// The reader gives no size for a frame without a scan, so cases that expect a size need this at
// the end.
const std::string kScan = Segment(0xDA, Bytes({1, 1, 0, 0, 0x3F, 0}));

TEST(ReadPictureSize, JpegEveryFrameKind) {
  // Baseline, extended, progressive and their arithmetic-coded forms, as
  // Chromium shows them.
  for (int marker : {0xC0, 0xC1, 0xC2, 0xC9, 0xCA}) {
    // The frame has to be followed by a scan here; a frame on its own gives nothing, as the test
    // of damaged headers shows.
    EXPECT_EQ(SizeOf(kSoi + Frame(marker, 640, 480) + kScan),
              (ImageSize{640, 480}))
        << std::hex << marker;
  }
  // Lossless, hierarchical (DHP, EXP) and the lossless arithmetic kinds
  // Chromium does not show; nor a JPG or reserved marker before the scan.
  for (int marker : {0xC3, 0xC5, 0xC6, 0xC7, 0xCB, 0xCD, 0xCE, 0xCF, 0xDE, 0xDF,
                     0xC8, 0xF0, 0xFD, 0x02, 0xBF}) {
    EXPECT_EQ(SizeOf(kSoi + Frame(marker, 640, 480) + kScan), ImageSize{})
        << std::hex << marker;
    // A valid frame of 7 by 9 follows the refused marker. The result must still be nothing, which
    // shows that the marker ends the reading and is not merely skipped in search of a frame that
    // can be shown.
    EXPECT_EQ(SizeOf(kSoi + Frame(marker, 1, 1) + Frame(0xC0, 7, 9) + kScan),
              ImageSize{})
        << std::hex << marker;
  }
  // DHT and DAC are no frames.
  EXPECT_EQ(SizeOf(kSoi +
                   Segment(0xC4, Bytes({0x10, 0, 2}) + std::string(14, 0) +
                                     Bytes({0, 1})) +
                   Frame(0xC0, 7, 9) + kScan),
            (ImageSize{7, 9}));
  // Two pairs of conditioning bytes: DC destination 0 with lower bound 0 and upper bound 1 (0x10),
  // then AC destination 0 with the value 5.
  EXPECT_EQ(SizeOf(kSoi + Segment(0xCC, Bytes({0x00, 0x10, 0x10, 5})) +
                   Frame(0xC0, 7, 9) + kScan),
            (ImageSize{7, 9}));
  // Two frame headers: not shown, whichever kinds.
  EXPECT_EQ(SizeOf(kSoi + Frame(0xC0, 100, 50) + Frame(0xC0, 50, 25) + kScan),
            ImageSize{});
  // The progressive frame comes first here, so neither "the first counts" nor "the last counts"
  // would pass this pair of checks.
  EXPECT_EQ(SizeOf(kSoi + Frame(0xC2, 100, 50) + Frame(0xC0, 50, 25) + kScan),
            ImageSize{});
  // Fill bytes and stray bytes before a marker are passed over as decoders
  // do.
  EXPECT_EQ(SizeOf(kSoi + Bytes({0xFF, 0xFF, 0xFF}) + Frame(0xC0, 3, 4) +
                   Bytes({0x00, 0x12, 0xFF, 0x00}) + kScan),
            (ImageSize{3, 4}));
  // 0xD0 (a restart) and 0x01 are markers without a length field. Taking the two bytes after them
  // as a length would swallow the start of the frame header.
  EXPECT_EQ(SizeOf(kSoi + Bytes({0xFF, 0xD0, 0xFF, 0x01}) + Frame(0xC0, 3, 4) +
                   kScan),
            (ImageSize{3, 4}));
}

// A frame header of `precision` bits with the components (id, sampling)
// given, and a scan header naming `scan` ids.
std::string FrameOf(int precision,
                    const std::vector<std::pair<int, int>>& components,
                    const std::string& extra = "") {
  // The height is 20 and the width 30, so the cases that use this expect {30, 20}. The body is 6
  // bytes and 3 for each component: 15 for three, which with marker and length makes a segment of
  // 19.
  std::string body = Bytes({precision}) + Be16(20) + Be16(30) +
                     static_cast<char>(components.size());
  // The high half of the sampling byte is the horizontal factor, the low half the vertical one.
  // The third byte picks quantisation table 0.
  for (auto [id, sampling] : components) body += Bytes({id, sampling, 0});
  // The segment's length counts `extra` too, so a non-empty `extra` gives a frame that is well
  // formed as a segment but longer than its component count allows.
  return Segment(0xC0, body + extra);
}
// Each id is followed by a byte choosing tables 0, and the last three bytes give the coefficient
// range. For three ids the segment is 2 + 2 + 1 + 6 + 3 = 14 bytes, so the case that keeps 13 of
// them loses the very last byte.
std::string ScanOf(const std::vector<int>& ids) {
  std::string body(1, static_cast<char>(ids.size()));
  for (int id : ids) body += Bytes({id, 0});
  return Segment(0xDA, body + Bytes({0, 0x3F, 0}));
}

TEST(ReadPictureSize, JpegFrameAndScanHeadersAsChromiumTakesThem) {
  // The first component is sampled 2 by 2 and the other two 1 by 1. Cases that do not concern the
  // components themselves use this set, so a refusal there comes from what the case changes.
  const std::vector<std::pair<int, int>> ycc = {
      {1, 0x22}, {2, 0x11}, {3, 0x11}};
  // The table cases depend on exact lengths. A quantisation table is one byte of precision and
  // destination, then 64 values of 8 bits or 128 bytes for 16-bit ones: 0x13 is precision 1,
  // destination 3. A Huffman table is one byte of class and destination, 16 counts, then as many
  // values as the counts add up to. So {0x10, 0, 2} and 14 zeros call for two values, while a
  // count of 3 with two values given runs beyond its segment.
  struct Case {
    const char* what;
    std::string bytes;
    ImageSize size;
  } cases[] = {
      {"three components",
       kSoi + FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {30, 20}},
      {"one", kSoi + FrameOf(8, {{1, 0x11}}) + ScanOf({1}), {30, 20}},
      {"four",
       kSoi + FrameOf(8, {{1, 0x11}, {2, 0x11}, {3, 0x11}, {4, 0x11}}) +
           ScanOf({1, 2, 3, 4}),
       {30, 20}},
      {"two", kSoi + FrameOf(8, {{1, 0x11}, {2, 0x11}}) + ScanOf({1, 2}), {}},
      {"five",
       kSoi +
           FrameOf(8, {{1, 0x11}, {2, 0x11}, {3, 0x11}, {4, 0x11}, {5, 0x11}}) +
           ScanOf({1, 2, 3, 4}),
       {}},
      {"12-bit samples", kSoi + FrameOf(12, ycc) + ScanOf({1, 2, 3}), {}},
      {"16-bit samples", kSoi + FrameOf(16, ycc) + ScanOf({1, 2, 3}), {}},
      {"a frame longer than its components",
       kSoi + FrameOf(8, ycc, Bytes({0})) + ScanOf({1, 2, 3}),
       {}},
      {"sampling 4 by 4",
       kSoi + FrameOf(8, {{1, 0x44}, {2, 0x11}, {3, 0x11}}) + ScanOf({1, 2, 3}),
       {30, 20}},
      {"sampling 0",
       kSoi + FrameOf(8, {{1, 0x02}, {2, 0x11}, {3, 0x11}}) + ScanOf({1, 2, 3}),
       {}},
      {"sampling 5",
       kSoi + FrameOf(8, {{1, 0x52}, {2, 0x11}, {3, 0x11}}) + ScanOf({1, 2, 3}),
       {}},
      {"one id twice",
       kSoi + FrameOf(8, {{1, 0x22}, {1, 0x11}, {3, 0x11}}) + ScanOf({1, 3}),
       {}},
      {"a scan of some components",
       kSoi + FrameOf(8, ycc) + ScanOf({1, 2}),
       {30, 20}},
      {"a scan of an unknown component",
       kSoi + FrameOf(8, ycc) + ScanOf({1, 2, 9}),
       {}},
      {"a scan naming one twice",
       kSoi + FrameOf(8, ycc) + ScanOf({1, 1, 2}),
       {}},
      {"a scan out of the frame's order",
       kSoi + FrameOf(8, ycc) + ScanOf({2, 1, 3}),
       {}},
      {"a scan of none", kSoi + FrameOf(8, ycc) + ScanOf({}), {}},
      {"a scan header cut short",
       (kSoi + FrameOf(8, ycc) + ScanOf({1, 2, 3})).substr(0, 2 + 19 + 13),
       {}},
      // An application segment or comment whose length is below 2 ends
      // there; any other segment is damaged.
      {"APP0 of length 1",
       kSoi + Bytes({0xFF, 0xE0, 0, 1}) + FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {30, 20}},
      {"a comment of length 0",
       kSoi + Bytes({0xFF, 0xFE, 0, 0}) + FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {30, 20}},
      {"DHT of length 1",
       kSoi + Bytes({0xFF, 0xC4, 0, 1}) + FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {}},
      // Table segments of whole tables for destinations 0 to 3.
      {"two quantisation tables",
       kSoi +
           Segment(0xDB, Bytes({0x00}) + std::string(64, 1) + Bytes({0x13}) +
                             std::string(128, 1)) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {30, 20}},
      {"a quantisation table for destination 4",
       kSoi + Segment(0xDB, Bytes({0x04}) + std::string(64, 1)) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {}},
      {"of precision 2",
       kSoi + Segment(0xDB, Bytes({0x20}) + std::string(64, 1)) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {}},
      {"a quantisation segment with a byte over",
       kSoi + Segment(0xDB, Bytes({0x00}) + std::string(65, 1)) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {}},
      {"a Huffman table of two codes",
       kSoi +
           Segment(0xC4,
                   Bytes({0x10, 0, 2}) + std::string(14, 0) + Bytes({0, 1})) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {30, 20}},
      {"a Huffman table of class 2",
       kSoi +
           Segment(0xC4,
                   Bytes({0x20, 0, 2}) + std::string(14, 0) + Bytes({0, 1})) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {}},
      {"for destination 4",
       kSoi +
           Segment(0xC4,
                   Bytes({0x04, 0, 2}) + std::string(14, 0) + Bytes({0, 1})) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {}},
      {"arithmetic conditioning of class 2",
       kSoi + Segment(0xCC, Bytes({0x20, 0x10})) + FrameOf(8, ycc) +
           ScanOf({1, 2, 3}),
       {}},
      {"a DC conditioning whose lower bound is above its upper",
       kSoi + Segment(0xCC, Bytes({0x00, 0x01})) + FrameOf(8, ycc) +
           ScanOf({1, 2, 3}),
       {}},
      {"any AC conditioning",
       kSoi + Segment(0xCC, Bytes({0x10, 0, 0x11, 255})) + FrameOf(8, ycc) +
           ScanOf({1, 2, 3}),
       {30, 20}},
      {"values beyond the segment",
       kSoi +
           Segment(0xC4,
                   Bytes({0x00, 0, 3}) + std::string(14, 0) + Bytes({0, 1})) +
           FrameOf(8, ycc) + ScanOf({1, 2, 3}),
       {}},
  };
  for (const Case& c : cases) {
    // The case's description is printed on failure, since the bytes alone would not tell which row
    // went wrong.
    EXPECT_EQ(SizeOf(c.bytes), c.size) << c.what;
  }
}

TEST(ReadPictureSize, GifAsBrowsersShowIt) {
  // The flag 0x80 announces a colour table whose size bits are 0, which means two colours, or six
  // bytes. The header before it is 6 + 4 + 3 = 13 bytes, so cutting at 15 leaves two bytes of the
  // table.
  auto gif = [](unsigned w, unsigned h, bool colours, std::string after) {
    return "GIF89a" + Le16(w) + Le16(h) + Bytes({colours ? 0x80 : 0, 0, 0}) +
           (colours ? Bytes({0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}) : "") + after;
  };
  // A descriptor of 10 bytes: the separator, four 16-bit fields and a flags byte of 0, so no
  // colour table of its own.
  auto frame = [](unsigned x, unsigned y, unsigned w, unsigned h) {
    return Bytes({0x2C}) + Le16(x) + Le16(y) + Le16(w) + Le16(h) + Bytes({0});
  };
  const std::string trailer = Bytes({0x3B});
  // A whole comment extension: introducer, label, one block of three bytes and the empty block
  // that ends it.
  const std::string comment = Bytes({0x21, 0xFE, 3, 'a', 'b', 'c', 0});
  // A frame that reaches outside the screen enlarges it: at column 5 and 30 wide it ends at 35, at
  // row 6 and 20 high at 26, so a screen of 10 by 8 becomes 35 by 26. Where the frame fits, or has
  // no area, the screen's own size stands.
  struct Case {
    const char* what;
    std::string bytes;
    ImageSize size;
  } cases[] = {
      // No frame: shown at the screen's size when the file ends properly.
      {"screen, colour table, trailer", gif(1, 1, true, trailer), {1, 1}},
      {"without a colour table", gif(10, 8, false, trailer), {10, 8}},
      {"extensions before the trailer",
       gif(10, 8, true, comment + trailer),
       {10, 8}},
      {"an unknown block taken as the end",
       gif(10, 8, true, Bytes({0x99})),
       {10, 8}},
      {"the trailer of an empty screen", gif(0, 0, true, trailer), {}},
      // The first frame's descriptor, whatever follows it.
      {"a frame's descriptor alone",
       gif(10, 8, true, frame(0, 0, 10, 8)),
       {10, 8}},
      {"a frame beyond the screen",
       gif(10, 8, true, frame(5, 6, 30, 20)),
       {35, 26}},
      {"a frame on an empty screen",
       gif(0, 0, true, frame(0, 0, 5, 5)),
       {5, 5}},
      {"a frame of no area", gif(10, 8, true, frame(0, 0, 0, 0)), {10, 8}},
      // Cut short before a frame or the trailer: not shown.
      {"the screen alone", gif(10, 8, true, ""), {}},
      {"the colour table cut", gif(10, 8, true, "").substr(0, 15), {}},
      {"after an extension", gif(10, 8, true, comment), {}},
      {"the descriptor cut",
       gif(10, 8, true, frame(5, 6, 30, 20).substr(0, 6)),
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.bytes), c.size) << c.what;
  }
}

// The checksum of a PNG chunk's type and data, bit by bit.
std::uint32_t Crc(const std::string& bytes) {
  // The register starts with all bits set and is inverted at the end, as the PNG checksum
  // requires. For no bytes at all the two cancel out and the result is 0.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    // The lowest bit is processed first, so the byte goes into the low end of the register, and
    // eight right shifts then work it in.
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}
// The length counts the data alone, while the checksum covers type and data. Each chunk is thus 12
// bytes longer than its data, and comes out valid whatever type is given.
std::string PngChunk(const std::string& type, const std::string& data) {
  return Be32(data.size()) + type + data + Be32(Crc(type + data));
}
// A PNG whose header has the fields given, `chunks` before its picture
// data.
std::string Png(std::uint32_t w, std::uint32_t h,
                const std::string& chunks = "",
                std::string fields = Bytes({8, 2, 0, 0, 0})) {
  // Signature 8, length and type 8, fields 13 and checksum 4 put `chunks` at offset 33, on which
  // the tests that alter single bytes rely. The default fields are 8 bits of RGB, then
  // compression, filter and interlace method 0. IDAT may stay empty because the size is settled
  // before any picture data.
  return "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", Be32(w) + Be32(h) + fields) +
         chunks + PngChunk("IDAT", "") + PngChunk("IEND", "");
}

TEST(ReadPictureSize, PngHeaderAsChromiumChecksIt) {
  // Bit depths by colour type: grey, RGB, palette, grey and alpha, RGBA.
  const std::vector<std::pair<int, std::vector<int>>> allowed = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}},
      {6, {8, 16}},          {1, {}},      {5, {}},           {7, {}}};
  for (const auto& [colour, depths] : allowed) {
    // Depths that no colour type allows (0, 3, 32) are tried as well, and the colour types 1, 5
    // and 7 have empty lists, so every depth has to be refused for them.
    for (int depth : {0, 1, 2, 3, 4, 8, 16, 32}) {
      bool shown =
          std::find(depths.begin(), depths.end(), depth) != depths.end();
      EXPECT_EQ(SizeOf(Png(45, 27, "", Bytes({depth, colour, 0, 0, 0}))),
                (shown ? ImageSize{45, 27} : ImageSize{}))
          << "colour type " << colour << ", depth " << depth;
    }
  }
  // Two palette entries of three bytes; a valid palette's length must be a multiple of 3.
  const std::string plte = PngChunk("PLTE", std::string(6, 0));
  std::string ihdr_checksum = Png(45, 27);
  // Offset 29 is the first byte of the IHDR checksum: 8 + 8 + 13. The fields stay valid, so the
  // refusal can come from nothing but the checksum.
  ihdr_checksum[29] ^= 1;
  std::string plte_checksum = Png(45, 27, plte);
  // The PLTE chunk starts at 33 and is 12 + 6 bytes long, so this is offset 50, the last byte of
  // its checksum.
  plte_checksum[33 + 12 + 5] ^= 1;
  std::string frame =  // frame 0 over the whole picture
      Be32(0) + Be32(45) + Be32(27) + Be32(0) + Be32(0) + Be32(0) +
      Bytes({0, 0});
  // Changes one byte of the frame header and computes the checksum afterwards, so the chunk is
  // intact and only the field is at fault. The low bytes of sequence number, width, height, x and
  // y are at 3, 7, 11, 15 and 19; the dispose and blend operations are at 24 and 25.
  auto fctl = [&](int at, int value) {
    std::string f = frame;
    f[at] = static_cast<char>(value);
    return PngChunk("fcTL", f);
  };
  // The offset alone would make the picture be refused, as the case "moved right" shows. That 45
  // by 27 is still expected with the checksum broken proves that the chunk was ignored and not
  // judged.
  std::string fctl_checksum = fctl(15, 1);  // x offset 1, checksum broken
  fctl_checksum.back() ^= 1;
  // Bit 0x20 of a chunk type's first byte decides whether an unknown chunk may be skipped. It is
  // set in "t" and clear in 0x08, so the first is passed over and the second refuses the picture,
  // letters or not. "\x08" is kept apart from "DAT" because D and A would be read as further
  // hexadecimal digits. The 1,000,000 cases are one pixel in the other direction, so the limit on
  // the side decides and not the limit on the area.
  struct Case {
    const char* what;
    std::string bytes;
    ImageSize size;
  } cases[] = {
      {"compression method 1", Png(45, 27, "", Bytes({8, 2, 1, 0, 0})), {}},
      {"filter method 1", Png(45, 27, "", Bytes({8, 2, 0, 1, 0})), {}},
      {"interlaced", Png(45, 27, "", Bytes({8, 2, 0, 0, 1})), {45, 27}},
      {"interlace method 2", Png(45, 27, "", Bytes({8, 2, 0, 0, 2})), {}},
      {"IHDR checksum", ihdr_checksum, {}},
      {"1,000,000 wide", Png(1000000, 1), {1000000, 1}},
      {"1,000,001 wide", Png(1000001, 1), {}},
      {"1,000,001 high", Png(1, 1000001), {}},
      {"a palette", Png(45, 27, plte), {45, 27}},
      {"a palette of 3 bytes", Png(45, 27, PngChunk("PLTE", "abc")), {45, 27}},
      {"of 768", Png(45, 27, PngChunk("PLTE", std::string(768, 0))), {45, 27}},
      {"of 2", Png(45, 27, PngChunk("PLTE", "ab")), {}},
      {"of 769", Png(45, 27, PngChunk("PLTE", std::string(769, 0))), {}},
      {"two palettes", Png(45, 27, plte + plte), {}},
      {"a palette's checksum", plte_checksum, {}},
      {"a second IHDR", Png(45, 27, PngChunk("IHDR", std::string(13, 0))), {}},
      {"an unknown critical chunk", Png(45, 27, PngChunk("ABCD", "x")), {}},
      {"an unknown ancillary chunk",
       Png(45, 27, PngChunk("abCD", "x")),
       {45, 27}},
      {"an ancillary chunk type of no letters",
       Png(45, 27, PngChunk("t5 \xC5", "x")),
       {45, 27}},
      {"a critical one",
       Png(45, 27, PngChunk(std::string("\x08") + "DAT", "x")),
       {}},
      {"IEND before IDAT",
       "\x89PNG\r\n\x1A\n" +
           PngChunk("IHDR", Be32(45) + Be32(27) + Bytes({8, 2, 0, 0, 0})) +
           PngChunk("IEND", ""),
       {}},
      // An animation's first frame, when it comes before IDAT.
      {"a first frame over the picture",
       Png(45, 27, PngChunk("fcTL", frame)),
       {45, 27}},
      {"not frame 0", Png(45, 27, fctl(3, 1)), {}},
      {"narrower", Png(45, 27, fctl(7, 44)), {}},
      {"lower", Png(45, 27, fctl(11, 26)), {}},
      {"moved right", Png(45, 27, fctl(15, 1)), {}},
      {"moved down", Png(45, 27, fctl(19, 1)), {}},
      {"dispose operation 3", Png(45, 27, fctl(24, 3)), {}},
      {"blend operation 2", Png(45, 27, fctl(25, 2)), {}},
      {"two first frames",
       Png(45, 27, PngChunk("fcTL", frame) + PngChunk("fcTL", frame)),
       {}},
      {"a frame whose checksum fails is passed over",
       Png(45, 27, fctl_checksum),
       {45, 27}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.bytes), c.size) << c.what;
  }
}

TEST(ReadPictureSize, DamagedOrLyingHeadersGiveNothing) {
  // For cases that need a header Png cannot produce: a wrong first chunk, a wrong length or an end
  // before the picture data.
  const std::string png_sig = "\x89PNG\r\n\x1A\n";
  auto png = [&](std::uint32_t w, std::uint32_t h, std::string after = "") {
    return Png(w, h, after);
  };
  // The header size counts its own field and the two sides, 12 bytes, and the rest is zeros. It
  // must be at least 12, or the subtraction would wrap round to an enormous string.
  auto bmp = [](std::uint32_t header, std::uint32_t w, std::uint32_t h) {
    return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(header) + Le32(w) +
           Le32(h) + std::string(header - 12, '\0');
  };
  // A sound screen of 10 by 8 without a colour table, so what follows it alone decides that
  // nothing is given.
  auto gif = [](std::string after_screen) {
    return "GIF89a" + Le16(10) + Le16(8) + Bytes({0, 0, 0}) + after_screen;
  };
  // The outer size covers "WEBP" (4), the chunk's header (8) and its data, so both sizes agree
  // with the content and the fault lies in the chunk itself.
  auto webp = [](std::string chunk, std::string data) {
    return "RIFF" + Le32(4 + 8 + data.size()) + "WEBP" + chunk +
           Le32(data.size()) + data;
  };
  const std::string ico_head = Bytes({0, 0, 1, 0});

  // Some values are chosen for their sign: 0xFFFFFFFB is -5 as a signed width, and a height of
  // -2^31 has no positive counterpart in 32 bits, so turning it round would overflow. The JPEG
  // segments of length 0 and 1 are followed by no frame, so nothing is expected here although such
  // an application segment is passed over elsewhere. Zero bytes after "II*" are added through
  // Bytes, since a literal would end at them.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"text", "<html>not a picture</html>\n"},
      {"JPEG signature only", Bytes({0xFF, 0xD8, 0xFF})},
      {"JPEG segment length 0", kSoi + Bytes({0xFF, 0xE0, 0, 0}) + kScan},
      {"JPEG segment length 1", kSoi + Bytes({0xFF, 0xE0, 0, 1}) + kScan},
      {"JPEG frame too short", kSoi + Segment(0xC0, Bytes({8, 0, 1})) + kScan},
      {"JPEG height 0", kSoi + Frame(0xC0, 640, 0) + kScan},
      {"JPEG width 0", kSoi + Frame(0xC0, 0, 480) + kScan},
      {"JPEG end before frame", kSoi + Bytes({0xFF, 0xD9}) + Frame(0xC0, 1, 1)},
      {"JPEG scan before frame", kSoi + kScan + Frame(0xC0, 1, 1)},
      {"JPEG second start", kSoi + kSoi + Frame(0xC0, 1, 1) + kScan},
      {"JPEG frame but no scan", kSoi + Frame(0xC0, 640, 480)},
      {"JPEG segment beyond the end",
       kSoi + Frame(0xC0, 640, 480) + Bytes({0xFF, 0xE1, 0xFF, 0xF0})},
      {"PNG without IHDR", png_sig + Be32(13) + "IHDX" + std::string(17, 1)},
      {"PNG IHDR of 12 bytes",
       png_sig + Be32(12) + "IHDR" + std::string(16, 1)},
      {"PNG width 0", png(0, 5)},
      {"PNG height 0", png(5, 0)},
      {"PNG width over 2^31-1", png(0x80000000u, 5)},
      {"PNG chunk length over 2^31-1", png(5, 5, Be32(0x80000000u) + "tEXt")},
      {"PNG ending before IDAT", png_sig + Be32(13) + "IHDR" + Be32(5) +
                                     Be32(5) +
                                     Bytes({8, 2, 0, 0, 0, 0, 0, 0, 0})},
      {"GIF extension never ending", gif(Bytes({0x21, 0xFE, 3, 'a', 'b'}))},
      {"GIF screen only", gif("")},
      {"GIF without a trailer", gif(Bytes({0x21, 0xFE, 1, 'a', 0}))},
      {"GIF frame cut short", gif(Bytes({0x2C, 0, 0, 0}))},
      {"GIF empty screen and frame", "GIF89a" + Le16(0) + Le16(0) +
                                         Bytes({0, 0, 0, 0x2C}) +
                                         std::string(9, 0)},
      {"BMP unknown header size", bmp(41, 5, 5)},
      {"BMP header size beyond V5", bmp(128, 5, 5)},
      {"BMP negative width", bmp(40, 0xFFFFFFFBu, 5)},
      {"BMP height -2^31", bmp(40, 5, 0x80000000u)},
      {"BMP width 0", bmp(40, 0, 5)},
      {"BMP core width 0",
       "BM" + Le32(0) + Le32(0) + Le32(26) + Le32(12) + Le16(0) + Le16(3)},
      {"WebP VP8 without start code",
       webp("VP8 ", Bytes({0, 0, 0, 0x9D, 0x01, 0x2B, 5, 0, 5, 0}))},
      {"WebP VP8 inter frame",
       webp("VP8 ", Bytes({1, 0, 0, 0x9D, 0x01, 0x2A, 5, 0, 5, 0}))},
      {"WebP VP8L bad signature", webp("VP8L", Bytes({0x2E, 0, 0, 0, 0}))},
      {"WebP VP8L unknown version", webp("VP8L", Bytes({0x2F, 0, 0, 0, 0x20}))},
      {"WebP unknown first chunk", webp("ALPH", std::string(10, 0))},
      {"WebP VP8X cut short", webp("VP8X", std::string(4, 0)).substr(0, 26)},
      {"ICO without pictures", ico_head + Le16(0)},
      {"ICO directory cut short", ico_head + Le16(2) + std::string(20, 1)},
      {"TIFF first directory beyond the end", "II*" + Bytes({0}) + Le32(1000)},
      {"TIFF without a height", "II*" + Bytes({0}) + Le32(8) + Le16(1) +
                                    Le16(256) + Le16(3) + Le32(1) + Le32(5) +
                                    Le32(0)},
      {"TIFF wrong magic", "II*" + Bytes({1}) + Le32(8)},
      {"BigTIFF cut in its header", "II+" + Bytes({0}) + Le32(8)},
      {"BigTIFF of 4-byte offsets",
       "II+" + Bytes({0}) + Le16(4) + Le16(0) + Le32(16) + Le32(0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.bytes), ImageSize{}) << c.what;
  }
}

// Pieces of an AVIF or HEIF file.
std::string Box(const std::string& type, const std::string& body) {
  // A box's size includes its 8 bytes of size and type: an empty body gives size 8.
  return Be32(8 + body.size()) + type + body;
}
std::string FullBox(const std::string& type, int version,
                    const std::string& body) {
  // The version and three bytes of flags, here 0, come before the body, which makes such a box 12
  // bytes longer than its body.
  return Box(type, Bytes({version, 0, 0, 0}) + body);
}
// The coded size as a property. Unlike in a JPEG frame, the width comes first.
std::string Ispe(std::uint32_t w, std::uint32_t h) {
  return FullBox("ispe", 0, Be32(w) + Be32(h));
}
// Associations: for each item, its 1-based property indices, all marked
// essential. Version 1 has 32-bit item ids; flag 1 gives 16-bit indices.
std::string Ipma(const std::vector<std::pair<int, std::vector<int>>>& items,
                 int version = 0, int flags = 0) {
  std::string body = Be32(items.size());
  for (const auto& [id, indices] : items) {
    body +=
        (version < 1 ? Be16(id) : Be32(id)) + static_cast<char>(indices.size());
    // The top bit marks the property essential and the rest is its index: index 2 becomes 82, or
    // 80 02 with 16-bit indices. In the short form indices must stay below 128.
    for (int i : indices)
      body += flags & 1 ? Be16(0x8000 | i) : std::string(1, char(0x80 | i));
  }
  return Box("ipma", Bytes({version, 0, 0, flags}) + body);
}
// A still picture: `pitm` names the primary item.
std::string HeifWith(const std::string& brand, const std::string& pitm,
                     const std::string& properties, const std::string& ipma) {
  // Items 1, 2 and 0x10002, grids (which need no coding configuration of
  // their own), each located in the data.
  const std::uint32_t items[] = {1, 2, 0x10002};
  // 0x44 says that offsets and lengths take 4 bytes each, and the 0 after it that there is no base
  // offset and no extent index. The entries written in the loop must keep to these widths.
  std::string infe, iloc = Bytes({0x44, 0}) + Be32(3);
  for (std::uint32_t id : items) {
    infe += FullBox("infe", 3, Be32(id) + Be16(0) + "grid" + Bytes({0}));
    // Id, construction method, data reference, one extent, its offset and its length. Version 2 of
    // iloc is what allows the 32-bit id here, as version 3 does for infe.
    iloc += Be32(id) + Be16(0) + Be16(0) + Be16(1) + Be32(0) + Be32(4);
  }
  // The main brand is at offset 8, the minor version at 12 and the one compatible brand at 16. The
  // tests replace four bytes at 16 to change that brand and leave every box's size as it was.
  return Box("ftyp", brand + Be32(0) + "mif1") +
         FullBox("meta", 0,
                 FullBox("hdlr", 0, Be32(0) + "pict" + std::string(13, 0)) +
                     pitm + FullBox("iloc", 2, iloc) +
                     FullBox("iinf", 0, Be16(3) + infe) +
                     Box("iprp", Box("ipco", properties) + ipma)) +
         Box("mdat", "data");
}
std::string Heif(const std::string& brand, int primary,
                 const std::string& properties, const std::string& ipma) {
  // Version 0 holds a 16-bit id, so an item such as 0x10002 cannot be primary this way; those
  // cases call HeifWith with a version 1 box.
  return HeifWith(brand, FullBox("pitm", 0, Be16(primary)), properties, ipma);
}

TEST(ReadPictureSize, HeifPrimaryItem) {
  // Counted from 1, as Ipma does: 1 is 10 by 20, 2 is 300 by 200, 3 is a quarter turn and 4 a half
  // turn. The two sizes differ in shape, so picking the wrong one or missing a turn shows in the
  // result.
  const std::string props = Ispe(10, 20) + Ispe(300, 200) +
                            Box("irot", Bytes({1})) + Box("irot", Bytes({2}));
  // In the case with an id above 16 bits, item 2 is given the 10 by 20 property on purpose.
  // 0x10002 cut to 16 bits is 2, so a reader that loses the upper half would answer 10 by 20
  // instead of 200 by 300.
  struct Case {
    const char* what;
    std::string bytes;
    ImageSize size;
  } cases[] = {
      {"the primary item's own ispe",
       Heif("avif", 2, props, Ipma({{1, {1}}, {2, {2}}})),
       {300, 200}},
      {"turned by a quarter",
       Heif("heic", 2, props, Ipma({{1, {1}}, {2, {2, 3}}})),
       {200, 300}},
      {"turned by a half",
       Heif("avif", 2, props, Ipma({{2, {2, 4}}})),
       {300, 200}},
      {"a thumbnail's ispe is not the primary's",
       Heif("avif", 1, props, Ipma({{2, {2}}})),
       {}},
      {"no ispe", Heif("avif", 2, props, Ipma({{2, {3}}})), {}},
      {"index beyond the properties",
       Heif("avif", 2, props, Ipma({{2, {9}}})),
       {}},
      {"unknown brand",
       Heif("mp42", 2, props, Ipma({{2, {2}}})).replace(16, 4, "isom"),
       {}},
      {"box larger than its parent",
       Heif("avif", 2, Be32(0xFFFF) + "ispe" + std::string(12, 0),
            Ipma({{2, {1}}})),
       {}},
      {"box smaller than its header",
       Heif("avif", 2, Be32(4) + "ispe" + std::string(12, 0), Ipma({{2, {1}}})),
       {}},
      // An item has one ispe and one irot; of more, the first associated
      // counts, whatever their order in the container.
      {"the first ispe of the item",
       Heif("avif", 2, props, Ipma({{2, {1, 2}}})),
       {10, 20}},
      {"the first associated ispe",
       Heif("avif", 2, props, Ipma({{2, {2, 1}}})),
       {300, 200}},
      {"the first irot",
       Heif("avif", 2, props, Ipma({{2, {2, 3, 4}}})),
       {200, 300}},
      {"the first associated irot",
       Heif("avif", 2, props, Ipma({{2, {2, 4, 3}}})),
       {300, 200}},
      // pitm version 1 and ipma version 1 give 32-bit item ids.
      {"pitm version 1",
       HeifWith("avif", FullBox("pitm", 1, Be32(2)), props,
                Ipma({{1, {1}}, {2, {2}}})),
       {300, 200}},
      {"pitm and ipma version 1, an id above 16 bits",
       HeifWith("avif", FullBox("pitm", 1, Be32(0x10002)), props,
                Ipma({{2, {1}}, {0x10002, {2, 3}}}, 1)),
       {200, 300}},
      // ipma flag 1: each index takes 16 bits.
      {"16-bit property indices",
       Heif("avif", 2, props, Ipma({{1, {1}}, {2, {2, 3}}}, 0, 1)),
       {200, 300}},
      {"16-bit property indices, version 1",
       HeifWith("avif", FullBox("pitm", 1, Be32(2)), props,
                Ipma({{1, {1}}, {2, {2}}}, 1, 1)),
       {300, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.bytes), c.size) << c.what;
  }
}

TEST(ReadPictureSize, HeifCleanApertureButNotInAvif) {
  // Width and height as fractions, then the centre's offsets.
  auto clap = [](std::uint32_t wn, std::uint32_t wd, std::uint32_t hn,
                 std::uint32_t hd) {
    // The centre is moved by -1/2 across (0xFFFFFFFF over 2, read as signed) and by 0 down. With
    // 124 columns cut to 123, half a column to the left puts the aperture's left edge exactly at
    // column 0.
    return Box("clap", Be32(wn) + Be32(wd) + Be32(hn) + Be32(hd) +
                           Be32(0xFFFFFFFFu) + Be32(2) + Be32(0) + Be32(1));
  };
  // Coded 124 by 456 with an aperture of 123 by 456, and a quarter turn.
  const std::string props =
      Ispe(124, 456) + clap(123, 1, 456, 1) + Box("irot", Bytes({1}));
  // The cut comes before the turn: 124 by 456 is cut to 123 by 456, then turned to 456 by 123.
  // Fractions are rounded to the nearest whole, halves upwards: 245/2 = 122.5 gives 123 and 911/2
  // = 455.5 gives 456. An aperture that is wider than the picture or has a zero denominator is
  // ignored, and the coded size stands.
  struct Case {
    const char* what;
    std::string bytes;
    ImageSize size;
  } cases[] = {
      {"HEIF: cut to the aperture",
       Heif("heic", 1, props, Ipma({{1, {1, 2}}})),
       {123, 456}},
      {"other HEIF brands",
       Heif("mif1", 1, props, Ipma({{1, {1, 2}}})),
       {123, 456}},
      {"then turned",
       Heif("heix", 1, props, Ipma({{1, {1, 2, 3}}})),
       {456, 123}},
      // Browsers show AVIF at its coded size.
      {"AVIF: not cut",
       Heif("avif", 1, props, Ipma({{1, {1, 2}}})),
       {124, 456}},
      {"an AVIF sequence",
       Heif("avis", 1, props, Ipma({{1, {1, 2}}})),
       {124, 456}},
      {"AVIF among the compatible brands",
       Heif("mif1", 1, props, Ipma({{1, {1, 2}}})).replace(16, 4, "avif"),
       {124, 456}},
      {"an aperture of another item",
       Heif("heic", 1, props, Ipma({{1, {1}}, {2, {2}}})),
       {124, 456}},
      {"sides rounded as fractions",
       Heif("heic", 1, Ispe(124, 456) + clap(245, 2, 911, 2),
            Ipma({{1, {1, 2}}})),
       {123, 456}},
      {"an aperture beyond the picture",
       Heif("heic", 1, Ispe(124, 456) + clap(125, 1, 456, 1),
            Ipma({{1, {1, 2}}})),
       {124, 456}},
      {"an aperture without a denominator",
       Heif("heic", 1, Ispe(124, 456) + clap(123, 0, 456, 1),
            Ipma({{1, {1, 2}}})),
       {124, 456}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.bytes), c.size) << c.what;
  }
}

// A big-endian TIFF structure: the first directory's entries, each a tag, a
// type and one value (SHORT: 3, LONG: 4), then no next directory.
struct Tag {
  int tag, type;
  std::uint32_t value;
};
// Takes 2 bytes for the count, 12 for each entry and 4 for the next directory's offset. With one
// entry that is 18, so after the 8-byte header a second directory starts at 26 and a third at 44,
// the offsets written out in the tests.
std::string Directory(const std::vector<Tag>& tags) {
  std::string out = Be16(tags.size());
  for (const Tag& t : tags) {
    // A SHORT stands in the first two bytes of the 4-byte value field, so it is padded behind.
    // Type 3 is the only one treated so; any other is written as 32 bits.
    out += Be16(t.tag) + Be16(t.type) + Be32(1) +
           (t.type == 3 ? Be16(t.value) + Be16(0) : Be32(t.value));
  }
  return out + Be32(0);
}
std::string TiffOf(const std::vector<Tag>& tags) {
  return "MM" + Bytes({0, 42}) + Be32(8) + Directory(tags);
}
// One entry for each value, in the order given, so a test can have several orientations and see
// which one counts.
std::vector<Tag> Orientations(std::initializer_list<int> values) {
  std::vector<Tag> tags;
  for (int v : values) tags.push_back({0x0112, 3, std::uint32_t(v)});
  return tags;
}
// A JPEG stored 40 by 20 with an EXIF segment.
std::string JpegWithExif(const std::string& tiff) {
  // The length 6 is given because a string made from the bare literal would end at the first zero.
  // The picture is 40 by 20, so a result of 20 by 40 means that a quarter turn was found.
  return kSoi + Segment(0xE1, std::string("Exif\0\0", 6) + tiff) +
         Frame(0xC0, 40, 20) + kScan;
}

TEST(ReadPictureSize, ExifOrientationAsBrowsersReadIt) {
  // The EXIF directory that the first directory points to, 26 bytes on; in
  // it a pointer to a third directory, 44 bytes on.
  std::string chained =
      "MM" + Bytes({0, 42}) + Be32(8) + Directory({{0x8769, 4, 26}}) +
      Directory({{0x8769, 4, 44}}) + Directory(Orientations({6}));
  // The next directory (the thumbnail's), 26 bytes on.
  std::string next = "MM" + Bytes({0, 42}) + Be32(8) + Be16(1) + Be16(0x0100) +
                     Be16(3) + Be32(1) + Be16(5) + Be16(0) + Be32(26) +
                     Directory(Orientations({6}));
  // The count of the first directory is at offset 8 of the TIFF structure, so replacing two bytes
  // there makes it claim 40 entries while it holds one. In the last case the replacement is made
  // in the second directory on its own, before it is joined on, which is why its offset is 0.
  struct Case {
    const char* what;
    std::string tiff;
    ImageSize size;
  } cases[] = {
      {"the first orientation counts", TiffOf(Orientations({6, 1})), {20, 40}},
      {"not the last", TiffOf(Orientations({1, 6})), {40, 20}},
      {"one outside 1 to 8 is passed over",
       TiffOf(Orientations({9, 6})),
       {20, 40}},
      {"so is 0", TiffOf(Orientations({0, 6})), {20, 40}},
      {"the EXIF directory of the first directory",
       "MM" + Bytes({0, 42}) + Be32(8) + Directory({{0x8769, 4, 26}}) +
           Directory(Orientations({6})),
       {20, 40}},
      {"no EXIF pointer followed from the EXIF directory", chained, {40, 20}},
      {"the next directory is not read", next, {40, 20}},
      // The segment ends before the entries the directory claims: those
      // there count, as in Chromium.
      {"a directory cut by its segment",
       TiffOf(Orientations({6})).replace(8, 2, Be16(40)),
       {20, 40}},
      {"an EXIF directory cut by its segment",
       "MM" + Bytes({0, 42}) + Be32(8) + Directory({{0x8769, 4, 26}}) +
           Directory(Orientations({6})).replace(0, 2, Be16(3)),
       {20, 40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(JpegWithExif(c.tiff)), c.size) << c.what;
  }
  // A TIFF picture itself, 7 by 3, the same way.
  std::vector<Tag> size = {{0x0100, 3, 7}, {0x0101, 3, 3}};
  // Puts the size entries first and the orientations after them, so the tags stay in ascending
  // order as TIFF asks.
  auto tiff = [&](std::initializer_list<int> orientations) {
    std::vector<Tag> tags = size;
    for (const Tag& t : Orientations(orientations)) tags.push_back(t);
    return TiffOf(tags);
  };
  // Orientation 6 is a quarter turn, so 7 by 3 becomes 3 by 7; orientation 1 leaves the picture as
  // stored. The same two orders as in the EXIF cases check that both paths choose alike.
  EXPECT_EQ(SizeOf(tiff({6, 1})), (ImageSize{3, 7}));
  EXPECT_EQ(SizeOf(tiff({1, 6})), (ImageSize{7, 3}));
}

TEST(ReadPictureSize, PngTurnedByItsFirstExifChunk) {
  auto exif = [](int orientation) {
    return PngChunk("eXIf", TiffOf(Orientations({orientation})));
  };
  EXPECT_EQ(SizeOf(Png(45, 27, exif(6))), (ImageSize{27, 45}));
  // With orientation 1 first, the second chunk must not turn the picture. The next line has the
  // two the other way round, which rules out that the last one counts or that any turn wins.
  EXPECT_EQ(SizeOf(Png(45, 27, exif(1) + exif(6))), (ImageSize{45, 27}));
  EXPECT_EQ(SizeOf(Png(45, 27, exif(6) + exif(1))), (ImageSize{27, 45}));
  // One whose checksum fails is passed over, as in Chromium.
  std::string broken = exif(6);
  // The last byte of the chunk is the end of its checksum; the orientation inside is still 6 and
  // would turn the picture if it were used.
  broken.back() ^= 1;
  EXPECT_EQ(SizeOf(Png(45, 27, broken)), (ImageSize{45, 27}));
  // A directory that claims more entries than the chunk holds: the entries
  // there count.
  std::string cut = TiffOf(Orientations({6}));
  // Offset 9 is the low byte of the entry count, which goes from 1 to 9. The chunk is made after
  // the change, so its checksum holds and the count is its only fault.
  cut[9] = 9;
  EXPECT_EQ(SizeOf(Png(45, 27, PngChunk("eXIf", cut))), (ImageSize{27, 45}));
}

TEST(ReadPictureSize, IconPicksTheLargestThenTheDeepestPicture) {
  struct Entry {
    // For icons `bits` goes into the depth field. In a cursor the same two bytes hold the hot
    // spot's row, so the value has to be ignored there.
    int width, height, colours, bits;  // bits: a cursor's hot spot row
  };
  auto icon = [](int kind, const std::vector<Entry>& entries) {
    std::string out = Le16(0) + Le16(kind) + Le16(entries.size());
    for (const Entry& e : entries) {
      // 256 does not fit in the one-byte sides and is stored as 0, which the mask does by itself.
      // The entries all give the same offset, 6 + 16 for each entry, which is where the directory
      // ends.
      out += Bytes({e.width & 255, e.height & 255, e.colours, 0}) + Le16(1) +
             Le16(e.bits) + Le32(40) + Le32(6 + 16 * entries.size());
    }
    // The file ends with the directory: no picture data follows, so the answer has to come from
    // the entries.
    return out;
  };
  // Ties are made with 16 by 32 and 32 by 16, both 512 pixels, so the shape of the result tells
  // which entry was chosen. In the last case the cursor's 16 colours need 4 bits and the entry
  // without a count stands for 8, so the second wins.
  struct Case {
    const char* what;
    int kind;
    std::vector<Entry> entries;
    ImageSize size;
  } cases[] = {
      {"the larger area", 1, {{16, 16, 0, 32}, {32, 24, 0, 4}}, {32, 24}},
      {"0 stands for 256", 1, {{255, 255, 0, 32}, {0, 0, 0, 4}}, {256, 256}},
      {"of the same area the deeper, given second",
       1,
       {{16, 32, 0, 8}, {32, 16, 0, 32}},
       {32, 16}},
      {"of the same area the deeper, given first",
       1,
       {{32, 16, 0, 32}, {16, 32, 0, 8}},
       {32, 16}},
      {"of the same area and depth the first",
       1,
       {{16, 32, 0, 32}, {32, 16, 0, 32}},
       {16, 32}},
      // Without a depth, the bits its colour count needs: 3 colours 2 bits,
      // 2 colours 1 bit, 1 colour none, no count 8 bits.
      {"3 colours are deeper than 1 bit",
       1,
       {{32, 16, 0, 1}, {16, 32, 3, 0}},
       {16, 32}},
      {"2 colours are 1 bit", 1, {{32, 16, 0, 1}, {16, 32, 2, 0}}, {32, 16}},
      {"1 colour is no bits", 1, {{32, 16, 1, 0}, {16, 32, 0, 1}}, {16, 32}},
      {"no colour count is 8 bits",
       1,
       {{32, 16, 0, 4}, {16, 32, 0, 0}},
       {16, 32}},
      {"no colour count is not more than 8 bits",
       1,
       {{32, 16, 0, 8}, {16, 32, 0, 0}},
       {32, 16}},
      {"a depth given, the colour count does not count",
       1,
       {{32, 16, 0, 4}, {16, 32, 2, 8}},
       {16, 32}},
      {"a cursor's hot spot is no depth",
       2,
       {{16, 32, 0, 1}, {32, 16, 0, 8}},
       {16, 32}},
      {"a cursor's colour count is",
       2,
       {{16, 32, 16, 0}, {32, 16, 0, 0}},
       {32, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(icon(c.kind, c.entries)), c.size) << c.what;
  }
}

TEST(ReadPictureSize, BmpEveryHeaderBrowsersShow) {
  auto bmp = [](std::uint32_t header) {
    // The pixel offset is the 14-byte file header and the header's own size. The fields up to the
    // depth take 16 bytes, so `header` must be at least 16 or the length of the padding would wrap
    // round.
    return "BM" + Le32(0) + Le32(0) + Le32(14 + header) + Le32(header) +
           Le32(13) + Le32(7) + Le16(1) + Le16(24) +
           std::string(header - 16, '\0');
  };
  // Info (40), its extensions (52, 56), V4 (108), V5 (124), and the OS/2 2.x
  // header, which may be cut anywhere from 16 to 64 bytes at a multiple of 4
  // (or 42 or 46).
  for (std::uint32_t header :
       {16, 20, 24, 36, 40, 42, 46, 52, 56, 60, 64, 108, 124}) {
    EXPECT_EQ(SizeOf(bmp(header)), (ImageSize{13, 7})) << header;
  }
  // Each breaks one rule: 18 and 41 are no multiples of 4 and not among the exceptions, 68 is the
  // first multiple of 4 above 64, and 100 lies between the OS/2 sizes and V4.
  for (std::uint32_t header : {18, 41, 68, 100}) {
    EXPECT_EQ(SizeOf(bmp(header)), ImageSize{}) << header;
  }
}

TEST(ReadPictureSize, WebPLossySizeWithoutItsScalingBits) {
  // A key frame 50 by 30, asking to be scaled up (the top two bits of each
  // size): browsers show it at its coded size.
  std::string frame = Bytes({0x10, 0x00, 0x00, 0x9D, 0x01, 0x2A}) +
                      Le16(50 | 0x4000) + Le16(30 | 0xC000);
  // The low 14 bits are the size and the top two ask for scaling: 50 is stored as 0x4032 and must
  // be masked back to 50. Read as a plain 16-bit number it would be 16,434.
  std::string webp = "RIFF" + Le32(4 + 8 + frame.size()) + "WEBP" + "VP8 " +
                     Le32(frame.size()) + frame;
  EXPECT_EQ(SizeOf(webp), (ImageSize{50, 30}));
}

TEST(ReadPictureSize, DecodersBoundsAsChromiumShowsThem) {
  auto jpeg = [](unsigned w, unsigned h) {
    return kSoi + Frame(0xC0, w, h) + kScan;
  };
  auto bmp = [](std::uint32_t w, std::uint32_t h) {
    return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(w) + Le32(h) +
           Le16(1) + Le16(24) + std::string(24, '\0');
  };
  // The ";" is the GIF trailer, 0x3B. Without it a file with no frame would give nothing whatever
  // its size, and the limit would not be tested.
  auto gif = [](unsigned w, unsigned h) {
    return "GIF89a" + Le16(w) + Le16(h) + Bytes({0, 0, 0, ';'});
  };
  // The area must stay below 2^29 = 536,870,912. 32768 by 16384 is exactly that and is refused;
  // one row fewer is 536,838,144 and is shown. Likewise 46340 by 11585 is 536,848,900, just below,
  // and 11586 rows give 536,895,240, just above. The cases on a single side keep the other side
  // small, so the area cannot be what refuses them.
  struct Case {
    const char* what;
    std::string bytes;
    ImageSize size;
  } cases[] = {
      // Fewer than 2^29 pixels, in every format.
      {"JPEG 32768 by 16383", jpeg(32768, 16383), {32768, 16383}},
      {"JPEG 32768 by 16384", jpeg(32768, 16384), {}},
      {"JPEG 46340 by 11586", jpeg(46340, 11586), {}},
      // JPEG sides of at most 65,500.
      {"JPEG 65500 wide", jpeg(65500, 10), {65500, 10}},
      {"JPEG 65501 wide", jpeg(65501, 10), {}},
      {"JPEG 65501 high", jpeg(10, 65501), {}},
      {"PNG 46340 by 11585", Png(46340, 11585), {46340, 11585}},
      {"PNG 16384 by 32768", Png(16384, 32768), {}},
      {"GIF 65535 by 65535", gif(65535, 65535), {}},
      {"GIF 32768 by 16383", gif(32768, 16383), {32768, 16383}},
      // BMP sides of at most 65,535.
      {"BMP 65535 wide", bmp(65535, 9), {65535, 9}},
      {"BMP 65536 wide", bmp(65536, 9), {}},
      {"BMP 65536 high", bmp(14, 65536), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.bytes), c.size) << c.what;
  }
}

TEST(ReadPictureSize, BigTiffReadAsPlainTiff) {
  // Entries of 20 bytes: tag, type, a 64-bit count and an 8-byte value.
  struct Entry {
    // Types 3 and 4 are written as SHORT and LONG; any other, here 16 for LONG8, as a full 64-bit
    // value.
    int tag, type;
    std::uint64_t value;
  };
  auto big = [](const std::vector<Entry>& entries, bool big_endian) {
    auto u16 = [&](unsigned v) { return big_endian ? Be16(v) : Le16(v); };
    auto u32 = [&](std::uint32_t v) { return big_endian ? Be32(v) : Le32(v); };
    // Swaps the halves as well as the bytes within them; u32 alone would order the bytes of each
    // half but leave the halves in the wrong places for one of the two byte orders.
    auto u64 = [&](std::uint64_t v) {
      return big_endian ? u32(v >> 32) + u32(v & 0xFFFFFFFFu)
                        : u32(v & 0xFFFFFFFFu) + u32(v >> 32);
    };
    // The version 43, an offset size of 8 and a zero, then the 64-bit offset of the first
    // directory. That offset is 16, the header's own length, so the entry count comes next.
    std::string out = std::string(big_endian ? "MM" : "II") + u16(43) + u16(8) +
                      u16(0) + u64(16) + u64(entries.size());
    for (const Entry& e : entries) {
      // A value shorter than the field stands at its start in both byte orders, so the zeros are
      // added behind it even in the big-endian form.
      std::string value = e.type == 3   ? u16(e.value) + std::string(6, 0)
                          : e.type == 4 ? u32(e.value) + std::string(4, 0)
                                        : u64(e.value);
      out += u16(e.tag) + u16(e.type) + u64(1) + value;
    }
    return out + u64(0);
  };
  // 70,000 does not fit in 16 bits, so a LONG8 read too narrowly would show in the result.
  // 0x100000000 is one above the largest 32-bit number and has to be refused, not cut down to its
  // low half.
  struct Case {
    const char* what;
    std::string bytes;
    ImageSize size;
  } cases[] = {
      {"little-endian, SHORT and LONG",
       big({{0x100, 3, 41}, {0x101, 4, 19}}, false),
       {41, 19}},
      {"big-endian, LONG8",
       big({{0x100, 16, 70000}, {0x101, 16, 25}}, true),
       {70000, 25}},
      {"turned by its orientation",
       big({{0x100, 3, 300}, {0x101, 3, 200}, {0x112, 3, 6}}, true),
       {200, 300}},
      {"orientation 3 is no quarter turn",
       big({{0x100, 3, 300}, {0x101, 3, 200}, {0x112, 3, 3}}, false),
       {300, 200}},
      {"a LONG8 beyond 32 bits",
       big({{0x100, 16, 0x100000000u}, {0x101, 3, 2}}, false),
       {}},
      {"no height", big({{0x100, 3, 41}}, false), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.bytes), c.size) << c.what;
  }
  // The directory cut short is damaged, as in a plain TIFF.
  std::string cut = big({{0x100, 3, 41}, {0x101, 4, 19}}, false);
  // The whole is 16 + 8 + 2 * 20 + 8 = 72 bytes, so 42 remain. The first entry runs from 24 to 44
  // and is itself cut, which leaves neither side to read.
  EXPECT_EQ(SizeOf(cut.substr(0, cut.size() - 30)), ImageSize{});
}

// Runs the reader on files that do not end, where the length of the file cannot stop it and its
// own budget must. In the case with segments a window apart, a length of 0x1000 and the two marker
// bytes make 4,098 bytes, slightly more than 4,096, so hardly any segment can be served from what
// an earlier read brought in.
TEST(ReadPictureSize, NeverReadsMoreThanOneMebibyte) {
  struct Case {
    const char* what;
    std::string head, pattern;
  } cases[] = {
      {"JPEG of stray bytes", kSoi, std::string(1, 0x12)},
      {"JPEG of fill bytes", kSoi, std::string(1, '\xFF')},
      {"JPEG of empty segments", kSoi, Bytes({0xFF, 0xFE, 0, 2})},
      {"JPEG of segments a window apart", kSoi,
       Bytes({0xFF, 0xFE, 0x10, 0x00}) + std::string(0x1000 - 2, 0)},
      {"PNG of empty chunks",
       "\x89PNG\r\n\x1A\n" + Be32(13) + "IHDR" + Be32(1) + Be32(1) +
           Bytes({8, 2, 0, 0, 0}) + Be32(0),
       Be32(0) + "tEXt" + Be32(0)},
      {"GIF of one endless extension",
       "GIF89a" + Le16(1) + Le16(1) + Bytes({0, 0, 0, 0x21, 0xFE}),
       Bytes({1, 'x'})},
      {"GIF of empty extensions",
       "GIF89a" + Le16(1) + Le16(1) + Bytes({0, 0, 0}), Bytes({0x21, 0xFE, 0})},
      {"HEIF of empty boxes", Box("ftyp", "avif" + Be32(0)), Box("free", "")},
      {"ICO of 65535 pictures", Bytes({0, 0, 1, 0, 0xFF, 0xFF}),
       std::string(16, 0)},
      {"TIFF of 65535 entries", "MM" + Bytes({0, 42}) + Be32(8) + Be16(0xFFFF),
       std::string(12, 0)},
  };
  for (const Case& c : cases) {
    // A new file for each case, so the counters start at zero.
    EndlessFile file(c.head, c.pattern);
    ImageSize size = ReadPictureSize(file);
    EXPECT_LE(file.requested_, 1024u * 1024u) << c.what;
    // 256 reads of 4,096 bytes are exactly the one mebibyte allowed above. The count is checked
    // separately because many tiny reads could stay within the byte limit and still be slow.
    EXPECT_LE(file.reads_, 256) << c.what;
    // The icon is left out because its directory does describe pictures: an entry of zeros stands
    // for 256 by 256, so a size may rightly be given once the budget ends the reading.
    if (std::string_view(c.what).substr(0, 3) != "ICO") {
      EXPECT_EQ(size, ImageSize{}) << c.what;
    }
  }
}

// The file system's side: files that vanish or cannot be opened.
class NoFiles final : public platform::Files {
 public:
  // Succeeds although opening fails, as for a file that vanishes between the two calls.
  base::Result<platform::FileStatus> Stat(const std::string&) const override {
    return platform::FileStatus{true, 100};
  }
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string&) const override {
    // The failed status becomes the Result's error, so MeasureImage gets no file object to read
    // from.
    return base::Status::Failed(2);
  }
  base::Result<std::string> FullPath(const std::string& path) const override {
    return path;
  }
  std::string_view PathSeparators() const override { return "/"; }
};

TEST(MeasureImage, AFileThatCannotBeOpenedGivesNothing) {
  // An error from the file system has to end as the empty size, the same answer as for a damaged
  // picture, and not as an exception or a failed run.
  EXPECT_EQ(MeasureImage("gone.png", NoFiles()), ImageSize{});
}

// Through the main sequence: every image-kind file is measured afresh.
TEST(MeasureImage, EachPictureOfARunGetsItsOwnSize) {
  fakes::FakePlatform fake;
  fake.files.AddFileWithContent("D:\\Pics\\a.png",
                                Slurp(FixturePath("png-rgb.png")));
  fake.files.AddFileWithContent(
      "D:\\Pics\\b.jpg", Slurp(FixturePath("jpeg-exif-orientation-6.jpg")));
  // Counted as a picture by its extension although its content is none, so it still gets its img
  // tag, with 0 for both sides.
  fake.files.AddFileWithContent("D:\\Pics\\text.gif", "not a picture");
  // Gone between the existence test and the measurement.
  fake.files.AddFile("D:\\Pics\\gone.png", 100);
  // Pictures that can be measured and ones that cannot take turns. If a size were carried over,
  // text.gif would show 45 by 27 from a.png, and gone.png 20 by 40 from b.jpg.
  fake.command_line.arguments = {"D:\\Pics\\a.png", "D:\\Pics\\text.gif",
                                 "D:\\Pics\\b.jpg", "D:\\Pics\\gone.png"};
  // Two of the four files cannot be measured, yet the run counts as a success.
  EXPECT_EQ(driver::Run(fake.platform), 0);
  // The whole clipboard text is compared, so the order of the arguments, the "/" in the paths, the
  // CR LF line ends and the unquoted sizes are all fixed by this test.
  EXPECT_EQ(fake.clipboard.text,
            "<p>\r\n<br><img src=\"Pics/a.png\" width=45 height=27>\r\n"
            "<p>\r\n<br><img src=\"Pics/text.gif\" width=0 height=0>\r\n"
            "<p>\r\n<br><img src=\"Pics/b.jpg\" width=20 height=40>\r\n"
            "<p>\r\n<br><img src=\"Pics/gone.png\" width=0 height=0>\r\n");
}

}  // namespace
}  // namespace tagclip::imaging
