// An in-memory platform for testing the driver without an OS (portable).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/profile_text.h"
#include "imaging/memory_file.h"
#include "platform/platform.h"

namespace tagclip::fakes {

class FakeCommandLine final : public platform::CommandLine {
 public:
  std::vector<std::string> arguments;
  text::Encoding encoding = text::Encoding::kCodePage;
  text::Encoded<std::vector<std::string>> Arguments() const override {
    return {arguments, encoding};
  }
};

class FakeFiles final : public platform::Files {
 public:
  std::map<std::string, platform::FileStatus> entries;
  // The paths asked for, in the order asked; may be asked from threads.
  mutable std::vector<std::string> asked;
  mutable std::mutex asking;

  void AddFile(const std::string& path, std::uint64_t size) {
    entries[path] = {true, size};
  }
  void AddFolder(const std::string& path) {
    platform::FileStatus folder;
    folder.is_folder = true;
    entries[path] = folder;
  }
  // A file with content; a file added without it cannot be opened, and
  // gives `unopened`.
  void AddFileWithContent(const std::string& path, std::string content) {
    entries[path] = {true, content.size()};
    contents[path] = std::move(content);
  }
  std::map<std::string, std::string> contents;
  base::Status unopened = base::Status::Failed(2);

  // The error numbers are POSIX's (ENOENT).
  base::Result<platform::FileStatus> Stat(
      const std::string& path) const override {
    {
      std::lock_guard<std::mutex> lock(asking);
      asked.push_back(path);
    }
    auto it = entries.find(path);
    if (it == entries.end()) return base::Status::Failed(2);
    return it->second;
  }
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string& path) const override {
    auto it = contents.find(path);
    if (it == contents.end()) return unopened;
    return std::unique_ptr<platform::ReadableFile>(
        std::make_unique<imaging::MemoryFile>(it->second));
  }
  // Full paths of arguments; an argument not listed is its own full path.
  std::map<std::string, std::string> full_paths;
  base::Result<std::string> FullPath(const std::string& path) const override {
    auto it = full_paths.find(path);
    return it == full_paths.end() ? path : it->second;
  }
  std::string_view PathSeparators() const override { return "\\:"; }
  bool WindowsNames() const override { return true; }
};

// CP932 with "," and ".".
class FakeLocale final : public platform::Locale {
 public:
  FakeLocale() : Locale(",") { code_page_ = text::CodePage::Cp932(); }
  // The double-byte rule a test wants instead.
  void SetCodePage(const text::CodePage& code_page) { code_page_ = code_page; }
  void UpperCase(std::string& bytes) const override {
    text::UpperCaseAscii(bytes);
  }
  std::string FromCp932(std::string_view cp932) const override {
    return std::string(cp932);
  }
  bool shows_japanese = true;
  bool ShowsJapanese() const override { return shows_japanese; }
  // The rules for UTF-8 text, when a test gives them.
  const FakeLocale* utf8_view = nullptr;
  const platform::Locale& ForText(text::Encoding encoding) const override {
    if (encoding == text::Encoding::kUtf8 && utf8_view) return *utf8_view;
    return *this;
  }
  // The locale's own bytes taken for Latin-1, for the runs in UTF-8.
  std::string ToUtf8(std::string_view latin1) const override {
    std::string utf8;
    for (unsigned char c : latin1) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return utf8;
  }
};

class FakeClipboard final : public platform::Clipboard {
 public:
  std::string text = "before";
  int calls = 0;
  base::Status result;
  // What a failed hand-off tells: the tools tried, and whether another
  // program held the clipboard.
  std::vector<platform::ClipboardTool> tools;
  bool held = false;
  std::vector<platform::ClipboardTool> ToolsTried() const override {
    return tools;
  }
  bool Held() const override { return held; }

  text::Encoding encoding = text::Encoding::kCodePage;
  base::Status PutText(const std::string& t) override {
    ++calls;
    if (result) text = t;
    return result;
  }
  base::Status PutEncodedText(const std::string& t, text::Encoding e) override {
    encoding = e;
    return PutText(t);
  }
};

class FakeConsole final : public platform::Console {
 public:
  std::vector<std::string> writes;
  bool tracing = false;
  std::vector<std::string> traces;
  // Nobody reads the output: the notices shown, as title and body.
  bool unattended = false;
  std::vector<std::pair<std::string, std::string>> notices;
  bool Unattended() const override { return unattended; }
  bool ShowNotice(const platform::Notice& notice,
                  platform::NoticeKind) override {
    notices.emplace_back(notice.title, notice.body);
    return false;
  }

  // The user's answers to the boxes that offer to try again, in turn; past
  // them, Cancel. A console without such boxes answers none.
  std::vector<bool> retries;
  int offered = 0;

  std::string_view LineBreak() const override { return "\r\n"; }
  void WriteOut(std::string_view bytes) override { writes.emplace_back(bytes); }
  bool FlushOfferingRetry() override {
    if (offered++ >= static_cast<int>(retries.size())) return false;
    return retries[offered - 1];
  }
  bool Tracing() const override { return tracing; }
  void WriteTrace(std::string_view line) override { traces.emplace_back(line); }
};

class FakeProcess final : public platform::Process {
 public:
  base::Result<text::Text> executable = text::Text{"D:\\Tools\\tagclip.exe"};

  base::Result<text::Text> ExecutablePath() const override {
    return executable;
  }
  std::string ModuleName() const override { return "tagclip.exe"; }
  std::uintptr_t ModuleOffset(const void*) const override { return 0x1234ab; }
};

// Settings files by path, held as text; the `refused_write`-th write (none
// when 0) is refused, as the system refuses one to a full disk, and the
// writes after it are taken again.
class FakeProfiles final : public platform::Profiles {
 public:
  explicit FakeProfiles(const text::CodePage& cp) : code_page_(cp) {}

  std::map<std::string, std::string> files;
  int refused_write = 0;
  int writes = 0;

  text::Text Locate(const text::Text& beside) const override { return beside; }
  std::unique_ptr<platform::ProfileFile> Open(const text::Text& p) override {
    return std::make_unique<File>(*this, p.value);
  }

 private:
  class File final : public platform::ProfileFile {
   public:
    File(FakeProfiles& owner, std::string path)
        : owner_(owner), path_(std::move(path)) {}
    std::string Read(const std::string& section, const std::string& key,
                     const std::string& fallback) override {
      return Text().Get(section, key).value_or(fallback);
    }
    std::vector<std::string> Sections() override {
      return Text().SectionNames();
    }
    base::Status Write(const std::string& section, const std::string& key,
                       const std::string& value) override {
      if (++owner_.writes == owner_.refused_write)
        return base::Status::Failed(28);  // ENOSPC
      base::ProfileText text = Text();
      text.Set(section, key, value);
      owner_.files[path_] = text.Bytes();
      written_ = true;
      return {};
    }
    base::Result<Flushed> Flush() override {
      return written_ ? Flushed::kWritten : Flushed::kUnchanged;
    }

   private:
    base::ProfileText Text() const {
      auto it = owner_.files.find(path_);
      return base::ProfileText(it == owner_.files.end() ? "" : it->second,
                               owner_.code_page_);
    }
    FakeProfiles& owner_;
    std::string path_;
    bool written_ = false;
  };

  const text::CodePage& code_page_;
};

// The services together, and the Platform that the driver takes; With()
// gives one with services of the test's own in place of the fakes.
struct FakePlatform {
  FakeCommandLine command_line;
  FakeFiles files;
  FakeLocale locale;
  FakeClipboard clipboard;
  FakeConsole console;
  FakeProcess process;
  FakeProfiles profiles{locale.CodePage()};
  platform::Workers workers;  // the caller's thread alone
  platform::SendTo send_to;   // no such menu
  platform::Platform platform{command_line, files,   locale,
                              clipboard,    console, process,
                              profiles,     workers, send_to};

  template <typename... Services>
  platform::Platform With(Services&... services) {
    return {Pick<platform::CommandLine>(command_line, services...),
            Pick<platform::Files>(files, services...),
            Pick<platform::Locale>(locale, services...),
            Pick<platform::Clipboard>(clipboard, services...),
            Pick<platform::Console>(console, services...),
            Pick<platform::Process>(process, services...),
            Pick<platform::Profiles>(profiles, services...),
            Pick<platform::Workers>(workers, services...),
            Pick<platform::SendTo>(send_to, services...)};
  }

 private:
  // The first of the services that is an `Interface`, else the fake's own.
  template <typename Interface, typename Own>
  static Interface& Pick(Own& own) {
    return own;
  }
  template <typename Interface, typename Own, typename First, typename... Rest>
  static Interface& Pick(Own& own, First& first, Rest&... rest) {
    if constexpr (std::is_base_of_v<Interface, First>)
      return first;
    else
      return Pick<Interface>(own, rest...);
  }
};

}  // namespace tagclip::fakes
