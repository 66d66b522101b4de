// The main sequence: settings, the arguments, the clipboard, the exit code
// (portable).
#include "driver/run.h"

#include <cstdio>
#include <new>
#include <vector>

#include "driver/clipboard_output.h"
#include "driver/failure.h"
#include "imaging/measure.h"
#include "settings/settings.h"
#include "snippet/file_facts.h"
#include "snippet/template.h"

namespace tagclip::driver {
namespace {

std::vector<std::string> MakeSnippets(platform::Platform& platform,
                                      const settings::Settings& settings) {
  const platform::Locale& locale = platform.locale;
  const snippet::PathRules path_rules{platform.files.PathSeparators(),
                                      locale.CodePage()};
  const snippet::NumberRules number_rules{locale.GroupSeparator(),
                                          locale.DecimalSeparator()};
  const snippet::TemplateRules template_rules{
      locale.CodePage(), [&locale](std::string& s) { locale.UpperCase(s); }};
  // The templates stay the same for the whole run: taken apart once.
  const snippet::Template href_template(settings.href_template, template_rules);
  const snippet::Template img_template(settings.img_template, template_rules);

  std::vector<std::string> snippets;
  for (const std::string& path : platform.command_line.Arguments()) {
    std::optional<platform::FileStatus> status = platform.files.Stat(path);
    if (!status || !status->is_regular_file) continue;

    snippet::FileFacts facts =
        snippet::TakeFileFacts(path, status->size, path_rules, number_rules);
    const snippet::Template* chosen = nullptr;
    switch (snippet::FindKind(snippet::PathExtension(path, path_rules),
                              settings.href_extensions, settings.img_extensions,
                              locale.CodePage())) {
      case snippet::FileKind::kHref:
        chosen = &href_template;
        break;
      case snippet::FileKind::kImg: {
        chosen = &img_template;
        imaging::ImageSize size = imaging::MeasureImage(path, platform);
        facts.width = size.width;
        facts.height = size.height;
        break;
      }
      case snippet::FileKind::kNone:
        continue;
    }
    if (snippets.empty()) platform.clipboard.Prepare();
    snippets.push_back(chosen->Expand(facts));
  }
  return snippets;
}

void Report(platform::Console& console, std::string_view class_name,
            const void* address, std::string_view message) {
  std::string_view line_break = console.LineBreak();
  console.WriteOut(FormatFailureReport(class_name, console.ModuleName(),
                                       console.ModuleOffset(address), message,
                                       line_break));
  console.WriteOut(line_break);
}

}  // namespace

std::string FormatFailureReport(std::string_view class_name,
                                std::string_view module, std::uintptr_t address,
                                std::string_view message,
                                std::string_view line_break) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%08llX",
                static_cast<unsigned long long>(address));
  std::string report = "Exception ";
  report.append(class_name).append(" in module ").append(module);
  report.append(" at ").append(hex).append(".").append(line_break);
  report.append(message);
  if (!message.empty() && message.back() != '.') report += '.';
  report.append(line_break);
  return report;
}

int Run(platform::Platform& platform) {
  try {
    const settings::Settings settings = settings::LoadSettings(platform);
    const std::vector<std::string> snippets = MakeSnippets(platform, settings);
    if (!snippets.empty())
      CopySnippetsToClipboard(snippets, platform.clipboard, platform.locale);
    return 0;
  } catch (const Failure& failure) {
    Report(platform.console, failure.class_name(), failure.address(),
           failure.message());
  } catch (const std::bad_alloc&) {
    Report(platform.console, "EOutOfMemory", nullptr, "Out of memory");
  }
  return 1;
}

}  // namespace tagclip::driver
