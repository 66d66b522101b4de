// An in-memory platform for testing the driver without an OS (portable).
#pragma once

#include <map>
#include <string>
#include <vector>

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

  std::optional<platform::FileStatus> Stat(
      const std::string& path) const override {
    asked.push_back(path);
    auto it = entries.find(path);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  std::string_view PathSeparators() const override { return "\\:"; }
};

class FakeLocale final : public platform::Locale {
 public:
  text::CodePage code_page = text::CodePage::Cp932();
  char group_separator = ',';

  const text::CodePage& CodePage() const override { return code_page; }
  char GroupSeparator() const override { return group_separator; }
  void UpperCase(std::string& bytes) const override {
    for (char& c : bytes)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  std::string FromCp932(std::string_view cp932) const override {
    return std::string(cp932);
  }
};

class FakeClipboard final : public platform::Clipboard {
 public:
  std::string text = "before";
  int calls = 0;
  platform::ClipboardResult result = platform::ClipboardResult::kDone;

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

// The services together, and the Platform that the driver takes.
struct FakePlatform {
  FakeCommandLine command_line;
  FakeFiles files;
  FakeLocale locale;
  FakeClipboard clipboard;
  FakeConsole console;
  platform::Platform platform{command_line, files, locale, clipboard, console};
};

}  // namespace tagclip::fakes
