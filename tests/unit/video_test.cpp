// Video sizes and lengths from container headers: the fixtures against the
// table of what the browser shows, cut and hostile files, the reads a large
// file costs (portable).
#include "imaging/video.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "imaging/memory_file.h"

namespace tagclip::imaging {
namespace {

// An empty duration means the table has "-" there, so the measurement must report none; it is not
// the same as a length of zero.
struct Row {
  std::string name;
  std::int32_t width = 0, height = 0;
  std::optional<double> duration;
};

// TAGCLIP_VIDEOS has to be defined as the directory of the fixtures; the slash is added here.
std::string VideoPath(const std::string& name) {
  return std::string(TAGCLIP_VIDEOS) + "/" + name;
}

// Binary mode matters: on Windows a text stream would turn CR LF into LF and stop at a 0x1A byte,
// which is the very first byte of a WebM or Matroska file. A file that cannot be opened yields an
// empty string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Fields are split on any whitespace, so a fixture name cannot contain a space. Blank lines and
// lines starting with '#' are skipped. A missing table gives no rows, which the fixture test
// rejects before its loop.
std::vector<Row> Table() {
  std::vector<Row> rows;
  std::istringstream table(Slurp(VideoPath("videos.tsv")));
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row row;
    std::string duration;
    fields >> row.name >> row.width >> row.height >> duration;
    // std::stod throws on text that is not a number, so a row lacking its fourth field ends the
    // test with an exception instead of passing as "no duration".
    if (duration != "-") row.duration = std::stod(duration);
    rows.push_back(row);
  }
  return rows;
}

// Measured as the program measures: with the length the existence test
// found.
VideoFacts Measure(const std::string& bytes) {
  fakes::FakeFiles files;
  files.AddFileWithContent("clip", bytes);
  return MeasureVideo("clip", files, bytes.size());
}

TEST(MeasureVideo, EveryFixtureAsTheBrowserShowsIt) {
  auto files = platform::MakeFiles();
  std::vector<Row> rows = Table();
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    std::string path = VideoPath(row.name);
    auto status = files->Stat(path);
    ASSERT_TRUE(status.ok()) << row.name;
    VideoFacts got = MeasureVideo(path, *files, status->size);
    EXPECT_EQ(got.width, row.width) << row.name;
    EXPECT_EQ(got.height, row.height) << row.name;
    // This has to be an ASSERT: once both sides agree on having a duration, the dereference below
    // is valid whenever the row has one.
    ASSERT_EQ(got.duration.has_value(), row.duration.has_value()) << row.name;
    if (row.duration) {
      EXPECT_NEAR(*got.duration, *row.duration, 1e-6) << row.name;
    }
  }
}

TEST(MeasureVideo, WithoutTheLengthOfTheFileToo) {
  // A system that tells no length: the reads find the end.
  auto files = platform::MakeFiles();
  // The expected sizes are those of the same table rows, so leaving out the length must not change
  // a result, for whole files and cut ones alike. Durations are not compared here.
  for (const char* name : {"h264.mp4", "cut-in-moov.mp4", "vp8.webm",
                           "cut-in-tracks.webm", "mdat-64-bit-size.mp4"}) {
    for (const Row& row : Table()) {
      if (row.name != name) continue;
      VideoFacts got = MeasureVideo(VideoPath(name), *files);
      EXPECT_EQ(got.width, row.width) << name;
      EXPECT_EQ(got.height, row.height) << name;
    }
  }
}

TEST(MeasureVideo, FilesCutAnywhereGiveTheirSizeOrNothing) {
  for (const char* name :
       {"h264.mp4", "h264-moov-first.mp4", "vp9.mp4", "av1.mp4",
        "turned-90-pasp-2-1.mp4", "vp8.webm", "vp9.webm", "av1.webm",
        "h264.mkv", "crop-and-display.webm"}) {
    std::string whole = Slurp(VideoPath(name));
    VideoFacts full = Measure(whole);
    // Without a real size for the whole file, "same" below would also accept zeros and the loop
    // would prove nothing.
    ASSERT_GT(full.width, 0) << name;
    // Cuts are tried at 0, 7, 14 and so on, each measured from its own copy of the prefix. The
    // length passed on is that of the prefix, so the reader is told the cut size, not the original
    // one.
    for (std::size_t n = 0; n < whole.size(); n += 7) {
      VideoFacts got = Measure(whole.substr(0, n));
      bool nothing = got.width == 0 && got.height == 0 && !got.duration;
      // The duration is left out of this comparison: a cut file that still gives its size may
      // report another duration or none. When no size is found, though, a duration alone is not
      // accepted.
      bool same = got.width == full.width && got.height == full.height;
      EXPECT_TRUE(nothing || same) << name << " cut at " << n;
    }
  }
}

// Most significant byte first, as MP4 boxes store numbers: 0x7FFFFFF0 becomes 7F FF FF F0. The
// braces build the string from four chars, so zero bytes are kept and the length is always 4.
std::string Be32(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string Be64(std::uint64_t v) {
  return Be32(static_cast<std::uint32_t>(v >> 32)) +
         Be32(static_cast<std::uint32_t>(v));
}
// The size field counts its own 8 bytes of header, so an empty "free" box says 8. The type must be
// exactly four characters for that sum to hold.
std::string Box(const std::string& type, const std::string& body) {
  return Be32(static_cast<std::uint32_t>(8 + body.size())) + type + body;
}
// The body is 12 bytes, so this box takes 20; the offsets in the tests below build on its size.
const std::string kFtyp = Box("ftyp", "isom" + Be32(0) + "isom");
const std::string kEbmlHeader =
    "\x1A\x45\xDF\xA3\x88\x42\x82\x84webm" + std::string("\x42\x87\x81\x02");

// Answers every path with the same file, so a test can hand over its own file object and look at
// its counters afterwards. It holds only a reference: the file must outlive it and every view
// opened from it.
class OneFile final : public platform::Files {
 public:
  explicit OneFile(platform::ReadableFile& file) : file_(file) {}
  base::Result<platform::FileStatus> Stat(const std::string&) const override {
    return platform::FileStatus{true, file_.Size()};
  }
  // Hands out a view of the one file, which the test keeps.
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string&) const override {
    // The caller owns and destroys what it opens, so it gets a forwarding object; the file behind
    // it and its read counts survive.
    class View final : public platform::ReadableFile {
     public:
      explicit View(platform::ReadableFile& file) : file_(file) {}
      std::size_t ReadAt(std::uint64_t offset, void* buffer,
                         std::size_t n) override {
        return file_.ReadAt(offset, buffer, n);
      }
      std::optional<std::uint64_t> Size() const override {
        return file_.Size();
      }

     private:
      platform::ReadableFile& file_;
    };
    return std::unique_ptr<platform::ReadableFile>(
        std::make_unique<View>(file_));
  }
  base::Result<std::string> FullPath(const std::string& path) const override {
    return path;
  }
  std::string_view PathSeparators() const override { return "/"; }

 private:
  platform::ReadableFile& file_;
};

// In an MP4 box a size of 0 means "to the end of the file" and 1 means that a 64-bit size follows
// the type. The 64-bit case is therefore 4 + 4 + 8 bytes of header and 4080 of zeros, 4096 in all.
// A size of 4 cannot even cover the header, so stepping by it would land inside the same box.
TEST(MeasureVideo, HostileSizesEndInNothingWithinTheReadBudget) {
  struct Case {
    const char* what;
    std::string head, pattern;
  } cases[] = {
      {"empty boxes without end", kFtyp, Box("free", "")},
      {"a movie box of empty boxes", kFtyp + Be32(0) + "moov", Box("free", "")},
      {"tracks of empty boxes", kFtyp + Be32(0) + "moov" + Be32(0) + "trak",
       Box("skip", "")},
      {"nested movie boxes", kFtyp, Be32(0) + "moov"},
      {"nested tracks", kFtyp + Be32(0) + "moov", Be32(0) + "trak"},
      {"64-bit boxes a window long", kFtyp,
       Be32(1) + "free" + Be64(4096) + std::string(4096 - 16, 0)},
      {"boxes shorter than their header", kFtyp, Be32(4) + "free"},
      {"endless segment of void elements",
       kEbmlHeader + "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
       "\xEC\x80"},
      {"endless clusters before the tracks",
       kEbmlHeader + "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
       "\x1F\x43\xB6\x75\x80"},
      {"endless nested segments", kEbmlHeader,
       "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
      {"tracks of endless empty entries",
       kEbmlHeader + "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF" +
           "\x16\x54\xAE\x6B\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
       "\xAE\x80"},
  };
  for (const Case& c : cases) {
    EndlessFile file(c.head, c.pattern);
    VideoFacts got = MeasureVideo("clip", OneFile(file), file.Size());
    EXPECT_EQ(got.width, 0) << c.what;
    EXPECT_EQ(got.height, 0) << c.what;
    // Two limits, since either cost can grow alone: bytes through large reads, calls through many
    // small ones. They meet at 256 reads of 4096 bytes, which is exactly 1 MiB.
    EXPECT_LE(file.requested_, 1024u * 1024u) << c.what;
    EXPECT_LE(file.reads_, 256) << c.what;
  }
}

TEST(MeasureVideo, LyingLengthsGiveNothing) {
  std::string whole = Slurp(VideoPath("h264.mp4"));
  // A box starts with its size, four bytes before its type. The cases below drop the true size
  // with substr(4), or size and type with substr(8), and put a false one in front of an otherwise
  // genuine movie box.
  std::string moov = whole.substr(whole.find("moov") - 4);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a movie box past the end", kFtyp + Be32(0x7FFFFFFF) + moov.substr(4)},
      {"a 64-bit movie box past the end",
       kFtyp + Be32(1) + "moov" + Be64(~std::uint64_t{0}) + moov.substr(8)},
      {"media data past the end before the movie box",
       kFtyp + Be32(0x7FFFFFF0) + "mdat" + moov},
      {"an element size past the end",
       kEbmlHeader + "\x18\x53\x80\x67\x88" +
           "\x16\x54\xAE\x6B\x10\x00\x00\x00\xAE\x80"},
      {"no document type", "\x1A\x45\xDF\xA3\x80"},
  };
  // The largest 64-bit size also tests the arithmetic: added to the box's offset of 20 it would
  // wrap round to 19, an end that looks to be within the file. In the "mdat" case a genuine movie
  // box does follow, but inside the range the media data claims, so it must not be found.
  for (const Case& c : cases) {
    VideoFacts got = Measure(c.bytes);
    EXPECT_EQ(got.width, 0) << c.what;
    EXPECT_EQ(got.height, 0) << c.what;
    EXPECT_FALSE(got.duration) << c.what;
  }
}

// A file of a few pieces at their offsets, zeros between them; counts the
// reads and what they fetched.
class SparseFile final : public platform::ReadableFile {
 public:
  // The size is set separately and is not derived from the pieces; bytes of a piece beyond it are
  // never returned.
  std::map<std::uint64_t, std::string> pieces;
  std::uint64_t size = 0;
  std::vector<std::pair<std::uint64_t, std::size_t>> reads;

  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    // Recorded before any clamping, so the list shows what was asked for and includes reads at or
    // past the end.
    reads.emplace_back(offset, n);
    if (offset >= size) return 0;
    // The check above keeps this subtraction from wrapping. With a size of 100, a read of 50 bytes
    // at 90 returns 10.
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
    auto* out = static_cast<char*>(buffer);
    std::fill(out, out + n, 0);
    for (const auto& [at, piece] : pieces) {
      for (std::size_t i = 0; i < piece.size(); ++i) {
        // Copies only the bytes that fall in the window, so a read may begin or end in the middle
        // of a piece.
        if (at + i >= offset && at + i < offset + n) {
          out[at + i - offset] = piece[i];
        }
      }
    }
    return n;
  }
  std::optional<std::uint64_t> Size() const override { return size; }
};

TEST(MeasureVideo, AMovieBoxAfterFourGigabytesCostsAFewReads) {
  std::string whole = Slurp(VideoPath("h264.mp4"));
  std::string moov = whole.substr(whole.find("moov") - 4);
  // One more than a 32-bit size can hold, so the media box needs the 64-bit form with its 16-byte
  // header. The movie box then starts at 20 + 16 + 4294967296 = 4294967332, and finding it takes
  // 64-bit offsets throughout. Only the two small pieces are held in memory.
  const std::uint64_t media = std::uint64_t{4} << 30;
  SparseFile file;
  file.pieces[0] = kFtyp + Be32(1) + "mdat" + Be64(16 + media);
  std::uint64_t moov_at = kFtyp.size() + 16 + media;
  file.pieces[moov_at] = moov;
  file.size = moov_at + moov.size();
  VideoFacts got = MeasureVideo("clip", OneFile(file), file.size);
  EXPECT_EQ(got.width, 320);
  EXPECT_EQ(got.height, 240);
  EXPECT_LE(file.reads.size(), 8u);
  for (const auto& [offset, n] : file.reads) {
    // A read may fetch a window beyond the header it wants, but none
    // starts inside the media data.
    bool in_media = offset >= kFtyp.size() + 16 && offset < moov_at;
    EXPECT_FALSE(in_media) << "read at " << offset;
  }
}

TEST(MeasureVideo, AFileThatCannotBeOpenedGivesNothing) {
  fakes::FakeFiles files;
  // The file is registered with a length but no content. Empty facts alone would look like those
  // of an unrecognised file, so the status passed out is what tells a failed open apart.
  files.AddFile("gone.mp4", 100);
  base::Status opened;
  VideoFacts got = MeasureVideo("gone.mp4", files, 100, &opened);
  EXPECT_EQ(got.width, 0);
  EXPECT_FALSE(got.duration);
  EXPECT_FALSE(opened.ok());
}

}  // namespace
}  // namespace tagclip::imaging
