// An in-memory platform for testing the driver without an OS (portable).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/profile_text.h"
#include "imaging/memory_file.h"
#include "platform/platform.h"

namespace tagclip::fakes {

class FakeCommandLine final : public platform::CommandLine {
 public:
  std::vector<std::string> arguments;
  std::vector<std::string> Arguments() const override { return arguments; }
};

class FakeFiles final : public platform::Files {
 public:
  std::map<std::string, platform::FileStatus> entries;
  mutable std::vector<std::string> asked;

  void AddFile(const std::string& path, std::uint64_t size) {
    entries[path] = {true, size};
  }
  void AddFolder(const std::string& path) { entries[path] = {false, {}}; }
  // A file with content; a file added without it cannot be opened.
  void AddFileWithContent(const std::string& path, std::string content) {
    entries[path] = {true, content.size()};
    contents[path] = std::move(content);
  }
  std::map<std::string, std::string> contents;

  std::optional<platform::FileStatus> Stat(
      const std::string& path) const override {
    asked.push_back(path);
    auto it = entries.find(path);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(
      const std::string& path) const override {
    auto it = contents.find(path);
    if (it == contents.end()) return nullptr;
    return std::make_unique<imaging::MemoryFile>(it->second);
  }
  std::string_view PathSeparators() const override { return "\\:"; }
};

class FakeLocale final : public platform::Locale {
 public:
  text::CodePage code_page = text::CodePage::Cp932();
  std::string group_separator = ",";
  std::string decimal_separator = ".";

  const text::CodePage& CodePage() const override { return code_page; }
  const std::string& GroupSeparator() const override { return group_separator; }
  const std::string& DecimalSeparator() const override {
    return decimal_separator;
  }
  void UpperCase(std::string& bytes) const override {
    text::UpperCaseAscii(bytes);
  }
  std::string FromCp932(std::string_view cp932) const override {
    return std::string(cp932);
  }
};

class FakeClipboard final : public platform::Clipboard {
 public:
  std::string text = "before";
  int calls = 0;
  int prepared = 0;
  platform::ClipboardResult result = platform::ClipboardResult::kDone;

  void Prepare() override { ++prepared; }
  platform::ClipboardResult PutText(const std::string& t) override {
    ++calls;
    if (result == platform::ClipboardResult::kDone) text = t;
    return result;
  }
};

class FakeConsole final : public platform::Console {
 public:
  std::vector<std::string> writes;

  std::string ModuleName() const override { return "tagclip.exe"; }
  std::uintptr_t ModuleOffset(const void*) const override { return 0x1234ab; }
  std::string_view LineBreak() const override { return "\r\n"; }
  void WriteOut(std::string_view bytes) override { writes.emplace_back(bytes); }
};

// Settings files by path, held as text; a write is refused once
// `writes_left` runs out, as the system refuses one to a read-only file.
class FakeProfiles final : public platform::Profiles {
 public:
  explicit FakeProfiles(const text::CodePage& cp) : code_page_(cp) {}

  std::string executable = "D:\\Tools\\tagclip.exe";
  std::map<std::string, std::string> files;
  int writes_left = 1000;

  std::string ExecutablePath() const override { return executable; }
  std::string Locate(const std::string& beside) const override {
    return beside;
  }
  std::unique_ptr<platform::ProfileFile> Open(const std::string& p) override {
    return std::make_unique<File>(*this, p);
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
    bool Write(const std::string& section, const std::string& key,
               const std::string& value) override {
      if (owner_.writes_left-- <= 0) return false;
      base::ProfileText text = Text();
      text.Set(section, key, value);
      owner_.files[path_] = text.Bytes();
      return true;
    }

   private:
    base::ProfileText Text() const {
      auto it = owner_.files.find(path_);
      return base::ProfileText(it == owner_.files.end() ? "" : it->second,
                               owner_.code_page_);
    }
    FakeProfiles& owner_;
    std::string path_;
  };

  const text::CodePage& code_page_;
};

// The services together, and the Platform that the driver takes.
struct FakePlatform {
  FakeCommandLine command_line;
  FakeFiles files;
  FakeLocale locale;
  FakeClipboard clipboard;
  FakeConsole console;
  FakeProfiles profiles{locale.code_page};
  platform::Platform platform{command_line, files,   locale,
                              clipboard,    console, profiles};
};

}  // namespace tagclip::fakes
