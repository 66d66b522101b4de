// The main sequence: settings, the arguments, the clipboard, the exit code
// (portable).
#include "driver/run.h"

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "driver/clipboard_output.h"
#include "driver/failure.h"
#include "driver/trace.h"
#include "imaging/measure.h"
#include "settings/settings.h"
#include "snippet/file_facts.h"
#include "snippet/template.h"

namespace tagclip::driver {
namespace {

std::vector<std::string> MakeSnippets(platform::Platform& platform,
                                      const settings::Settings& settings,
                                      Trace& trace) {
  const platform::Locale& locale = platform.locale;
  const snippet::PathRules path_rules{platform.files.PathSeparators(),
                                      locale.CodePage()};
  const snippet::TemplateRules template_rules{
      locale.CodePage(), [&locale](std::string& s) { locale.UpperCase(s); },
      locale.DecimalSeparator()};
  // The templates stay the same for the whole run: taken apart once.
  const snippet::Template href_template(settings.href_template, template_rules);
  const snippet::Template img_template(settings.img_template, template_rules);

  std::vector<std::string> snippets;
  for (const std::string& path : platform.command_line.Arguments()) {
    base::Result<platform::FileStatus> status = platform.files.Stat(path);
    if (!status) {
      trace.Missing(path, status.status());
      continue;
    }
    if (!status->is_regular_file) {
      trace.NoPlainFile(path, status->is_folder);
      continue;
    }

    // The facts come from the full path, so that a relative or untidy
    // argument shows the folders it lies in.
    const std::string full = platform.files.FullPath(path).value_or(path);
    snippet::FileFacts facts = snippet::TakeFileFacts(
        full, status->size, path_rules, locale.GroupSeparator());
    const snippet::Template* chosen = nullptr;
    const std::string extension = snippet::PathExtension(full, path_rules);
    switch (snippet::FindKind(extension, settings.href_extensions,
                              settings.img_extensions, locale.CodePage())) {
      case snippet::FileKind::kHref:
        chosen = &href_template;
        trace.TakenAsLink(path);
        break;
      case snippet::FileKind::kImg: {
        chosen = &img_template;
        imaging::ImageSize size = imaging::MeasureImage(path, platform);
        facts.width = size.width;
        facts.height = size.height;
        // Why a picture gave 0 by 0 is asked again only for the trace.
        if (trace.on())
          trace.TakenAsPicture(
              path, size,
              size.width == 0 && size.height == 0
                  ? platform.files.OpenForReading(path).status()
                  : base::Status());
        break;
      }
      case snippet::FileKind::kNone:
        trace.NoKind(path, extension);
        continue;
    }
    if (snippets.empty()) platform.clipboard.Prepare();
    snippets.push_back(chosen->Expand(facts));
  }
  return snippets;
}

void Report(platform::Console& console, const platform::Process* process,
            std::string_view class_name, const void* address,
            std::string_view message) {
  std::string_view line_break = console.LineBreak();
  std::string module = process ? process->ModuleName() : "tagclip";
  std::uintptr_t offset = process ? process->ModuleOffset(address) : 0;
  console.WriteOut(
      FormatFailureReport(class_name, module, offset, message, line_break));
  console.WriteOut(line_break);
  console.Flush();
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

int ReportFailure(platform::Console* console, const platform::Process* process,
                  std::exception_ptr failure) {
  if (console == nullptr) return 1;  // nowhere to tell it
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const Failure& f) {
      Report(*console, process, f.class_name(), f.address(), f.message());
    } catch (const std::bad_alloc&) {
      Report(*console, process, "EOutOfMemory", nullptr, "Out of memory");
    } catch (const std::exception& e) {
      Report(*console, process, "Exception", nullptr, e.what());
    } catch (...) {
      Report(*console, process, "Exception", nullptr, "Unknown failure");
    }
  } catch (...) {
    // The report itself ran out of memory: the exit code still tells.
  }
  return 1;
}

int Run(platform::Platform& platform) {
  try {
    Trace trace(platform.console);
    settings::SettingsFileReport report;
    const settings::Settings settings =
        settings::LoadSettings(platform, trace.on() ? &report : nullptr);
    trace.SettingsFile(report);
    const std::vector<std::string> snippets =
        MakeSnippets(platform, settings, trace);
    if (snippets.empty())
      trace.NoSnippet();
    else
      CopySnippetsToClipboard(snippets, platform.clipboard, platform.locale,
                              &trace);
    return 0;
  } catch (...) {
    return ReportFailure(&platform.console, &platform.process,
                         std::current_exception());
  }
}

}  // namespace tagclip::driver
