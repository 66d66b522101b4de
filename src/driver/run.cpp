// The main sequence: settings, the arguments, the clipboard, the exit code
// (portable).
#include "driver/run.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "driver/about.h"
#include "driver/clipboard_output.h"
#include "driver/failure.h"
#include "driver/notices.h"
#include "driver/run_text.h"
#include "driver/trace.h"
#include "imaging/measure.h"
#include "imaging/video.h"
#include "settings/settings.h"
#include "snippet/file_facts.h"
#include "snippet/site_path.h"
#include "snippet/template.h"
#include "text/ansi.h"
#include "text/utf8.h"

namespace tagclip::driver {
namespace {

// What the run measures of a kind's files: nothing (a download link), a
// picture, a video, or, for a kind of the user's own, whichever of the two
// the file's header shows it to be (a kind for audio or for pictures of
// another list gets the size and length it has, a kind for fonts gets 0).
enum class Measure { kNothing, kPicture, kVideo, kByContent };

// A kind in the order the lookup tries them, with its template taken apart.
struct KindInUse {
  std::string_view section;
  std::string_view extensions;
  snippet::Template snippet_template;
  Measure measure;
  bool shows_path_url;  // whether the template holds #PATH_URL#
};

// What the run learns of one argument, and its snippet.
struct Examined {
  // The existence test: what the entry is, or why there is none.
  base::Result<platform::FileStatus> existence = base::Status::Failed(0);
  // For a plain file: its extension and kind (an index of the kinds).
  std::string extension;
  std::optional<std::size_t> kind;
  // For a file of a known kind, in UTF-8 text: whether its name or folders
  // are not UTF-8.
  bool not_utf8 = false;
  // For a file its kind measures: its size and length, and the outcome of
  // the open the measurement made, which tells why it gave 0 by 0.
  imaging::ImageSize size;
  std::optional<double> duration;
  base::Status opened;
  // For a template that shows #PATH_URL#: whether no site root holds it.
  bool outside_roots = false;
  // For a file of a known kind.
  std::string snippet;
};

// The site's roots and the rules to find a file in them, fixed for the run.
struct Site {
  snippet::SiteRules rules;
  std::vector<std::string> roots;  // full paths
};

// The work on each argument, done for several arguments at once on threads
// of their own: it only reads the settings and templates and asks the
// platform's files and locale, which are fixed for the run.
class Examiner {
 public:
  Examiner(const platform::Files& files, const platform::Locale& locale,
           const platform::Console& console,
           const snippet::PathRules& path_rules,
           const std::vector<KindInUse>& kinds, const Site& site)
      : files_(files),
        locale_(locale),
        console_(console),
        path_rules_(path_rules),
        kinds_(kinds),
        site_(site) {
    for (const KindInUse& kind : kinds_) lists_.push_back(kind.extensions);
  }

  void Examine(const std::string& path, Examined& out) const {
    out.existence = files_.Stat(path);
    if (!out.existence || !out.existence->is_regular_file) return;
    // The facts come from the full path, so that a relative or untidy
    // argument shows the folders it lies in.
    const std::string full = files_.FullPath(path).value_or(path);
    out.extension = snippet::PathExtension(full, path_rules_);
    out.kind = snippet::FindKind(out.extension, lists_, locale_.CodePage());
    if (!out.kind) return;
    const KindInUse& kind = kinds_[*out.kind];
    snippet::FileFacts facts = snippet::TakeFileFacts(
        full, out.existence->size, path_rules_, locale_.GroupSeparator());
    out.not_utf8 = locale_.CodePage().IsUtf8() &&
                   !(text::IsUtf8(facts.name) && text::IsUtf8(facts.dir1) &&
                     text::IsUtf8(facts.dir2));
    if (kind.shows_path_url) {
      std::optional<std::string> below =
          snippet::PathBelowRoots(full, site_.roots, site_.rules);
      out.outside_roots = !below;
      facts.path_url =
          below ? std::move(*below) : snippet::FileUrl(full, site_.rules);
    }
    MeasureFile(path, kind.measure, out);
    facts.width = out.size.width;
    facts.height = out.size.height;
    facts.duration = out.duration;
    out.snippet = kind.snippet_template.Expand(facts);
  }

 private:
  void MeasureFile(const std::string& path, Measure measure,
                   Examined& out) const {
    if (measure == Measure::kNothing) return;
    if (measure != Measure::kVideo) {
      out.size =
          imaging::MeasureImage(path, files_, out.existence->size, &out.opened);
      CheckOpened(out.opened);
      if (measure == Measure::kPicture || !out.opened || out.size.width != 0 ||
          out.size.height != 0)
        return;
    }
    const imaging::VideoFacts video =
        imaging::MeasureVideo(path, files_, out.existence->size, &out.opened);
    CheckOpened(out.opened);
    out.size = {video.width, video.height};
    out.duration = video.duration;
  }

  // The system short of memory or descriptors says nothing of the file:
  // the run ends with it rather than give the file 0 by 0.
  void CheckOpened(const base::Status& opened) const {
    if (opened.out_of_memory())
      throw Failure("EInOutError", console_.ErrorText(opened.error()));
  }

  const platform::Files& files_;
  const platform::Locale& locale_;
  const platform::Console& console_;
  const snippet::PathRules& path_rules_;
  const std::vector<KindInUse>& kinds_;
  std::vector<std::string_view> lists_;
  const Site& site_;
};

// How many threads examine `count` arguments, the caller's among them.
std::size_t ThreadsFor(const platform::Platform& platform, std::size_t count) {
  return std::min<std::size_t>(platform.workers.Count(), count);
}

// What stopped the work (memory ran out), and at which argument.
struct Stop {
  std::size_t at = SIZE_MAX;
  std::exception_ptr failure;
};

// Examines every argument into its slot of `examined`, raw memory for as
// many as there are arguments, shared out among the threads from the first
// on; a one-argument run starts none. Arguments are claimed in order and a
// thread stops at its first failure, so every argument before the earliest
// failure has been examined (its slot made), and one failure is kept per
// thread, not one per argument: many failing at once cannot use up the memory
// kept for exceptions. Returns the earliest failure, if any.
Stop ExamineAll(platform::Platform& platform, const Examiner& examiner,
                const std::vector<std::string>& arguments, Examined* examined) {
  const std::size_t threads = ThreadsFor(platform, arguments.size());
  std::vector<Stop> stops(std::max<std::size_t>(threads, 1));
  std::atomic<std::size_t> claimed{0}, started{0};
  std::atomic<bool> stopped{false};
  auto share = [&]() noexcept {
    Stop& stop = stops[started.fetch_add(1, std::memory_order_relaxed)];
    for (std::size_t i; !stopped.load(std::memory_order_relaxed) &&
                        (i = claimed.fetch_add(1, std::memory_order_relaxed)) <
                            arguments.size();) {
      try {
        examiner.Examine(arguments[i], *new (&examined[i]) Examined);
      } catch (...) {
        stop = {i, std::current_exception()};
        stopped.store(true, std::memory_order_relaxed);
      }
    }
  };
  if (threads > 1)
    platform.workers.Run(static_cast<unsigned>(threads), share);
  else
    share();
  return std::move(*std::min_element(
      stops.begin(), stops.end(),
      [](const Stop& a, const Stop& b) { return a.at < b.at; }));
}

// Keeps `value` to the end of the process, never freed: the lists of a run
// hold a string for each of thousands of files, and freeing them one at a
// time just before the process ends gives nothing back to anyone.
template <typename T>
const T& LeftToExit(T&& value) {
  return *new T(std::move(value));
}

// The roots of [site], each a full path; a relative one starts from the
// folder of the settings file at `settings_path`.
std::vector<std::string> SiteRoots(const platform::Files& files,
                                   const settings::Settings& settings,
                                   const std::string& settings_path,
                                   const snippet::SiteRules& rules) {
  std::vector<std::string> roots;
  for (std::string root :
       snippet::SplitRoots(settings.site_roots, rules.path.code_page)) {
    if (!snippet::IsAbsolute(root, rules)) {
      std::string folder = snippet::PathFolder(settings_path, rules.path);
      if (!folder.empty() &&
          rules.path.separators.find(folder.back()) == std::string_view::npos)
        folder += rules.path.folder_separator();
      root = folder + root;
    }
    roots.push_back(files.FullPath(root).value_or(root));
  }
  return roots;
}

// The snippets of `arguments`, whose text is in the settings' encoding;
// `settings_path` is where the settings file is kept, in that encoding;
// `nothing` learns why the arguments without a snippet have none.
std::vector<std::string_view> MakeSnippets(
    platform::Platform& platform, const std::vector<std::string>& arguments,
    const text::Encoded<settings::Settings>& encoded,
    const std::string& settings_path, Trace& trace, NothingMade& nothing) {
  const settings::Settings& settings = encoded.value;
  const platform::Locale& locale = platform.locale.ForText(encoded.encoding);
  const platform::Files& files = platform.files.ForPaths(encoded.encoding);
  const snippet::PathRules path_rules{platform.files.PathSeparators(),
                                      locale.CodePage()};
  snippet::TemplateRules template_rules{
      locale.CodePage(), [&locale](std::string& s) { locale.UpperCase(s); },
      locale.DecimalSeparator()};
  if (encoded.encoding == text::Encoding::kUtf8)
    template_rules.url_keeps = [&locale](std::string_view character) {
      return locale.HoldsCharacter(character);
    };
  // The templates stay the same for the whole run: taken apart once. The
  // kinds in the order the lookup tries them: the program's own, then the
  // user's in the file's order.
  std::vector<KindInUse> kinds;
  auto add = [&](std::string_view section, std::string_view extensions,
                 std::string_view template_text, Measure measure) {
    snippet::Template parsed(template_text, template_rules);
    const bool path_url = parsed.Holds("#PATH_URL#");
    kinds.push_back(
        {section, extensions, std::move(parsed), measure, path_url});
  };
  add(settings::kHrefSection, settings.href_extensions, settings.href_template,
      Measure::kNothing);
  add(settings::kImgSection, settings.img_extensions, settings.img_template,
      Measure::kPicture);
  add(settings::kVideoSection, settings.video_extensions,
      settings.video_template, Measure::kVideo);
  for (const settings::Kind& kind : settings.own_kinds)
    add(kind.section, kind.extensions, kind.template_text, Measure::kByContent);

  Site site{{path_rules, platform.files.WindowsNames(),
             template_rules.upper_case, template_rules.url_keeps},
            {}};
  site.roots = SiteRoots(files, settings, settings_path, site.rules);

  // Each slot is made by the thread that fills it, so that the pages of the
  // list are first touched on many processors at once, not all on this one
  // before the work starts. Left to the end of the process like the run's
  // other big lists.
  Examined* examined = std::allocator<Examined>().allocate(
      std::max<std::size_t>(arguments.size(), 1));
  Stop stop = ExamineAll(
      platform,
      Examiner(files, locale, platform.console, path_rules, kinds, site),
      arguments, examined);

  // The snippets in the arguments' order, up to what went wrong.
  std::vector<std::string_view> snippets;
  snippets.reserve(std::min(stop.at, arguments.size()));
  for (std::size_t i = 0; i < std::min(stop.at, arguments.size()); ++i) {
    const std::string& path = arguments[i];
    Examined& file = examined[i];
    if (!file.existence) {
      ++nothing.missing;
      trace.Missing(path, file.existence.status());
      continue;
    }
    if (!file.existence->is_regular_file) {
      ++(file.existence->is_folder ? nothing.folders : nothing.not_files);
      trace.NoPlainFile(path, file.existence->is_folder);
      continue;
    }
    if (!file.kind) {
      nothing.AddNoKind(locale.ToUtf8(file.extension));
      trace.NoKind(path, file.extension);
      continue;
    }
    if (trace.on()) {
      const KindInUse& kind = kinds[*file.kind];
      Trace::Measured measured{file.size, file.duration, file.opened};
      switch (kind.measure) {
        case Measure::kNothing:
          trace.Taken(path, kind.section);
          break;
        case Measure::kPicture:
          trace.Taken(path, kind.section, &measured, "picture");
          break;
        case Measure::kVideo:
          trace.Taken(path, kind.section, &measured, "video");
          break;
        case Measure::kByContent:
          trace.Taken(path, kind.section, &measured);
          break;
      }
      if (file.outside_roots) trace.OutsideRoots(path, site.roots.empty());
    }
    if (file.not_utf8) trace.NotUtf8(path);
    snippets.push_back(file.snippet);
  }
  if (stop.failure) std::rethrow_exception(stop.failure);
  return snippets;
}

// Whether the user asked to try again, where `offer_retry` lets the console
// ask.
// Where nobody reads the report and `notice` has a title, the person at the
// desktop is shown the notice in its place.
bool Report(platform::Console& console, const platform::Process* process,
            std::string_view class_name, const void* address,
            std::string_view message, bool offer_retry = false,
            const platform::Notice& notice = {}) {
  std::string_view line_break = console.LineBreak();
  std::string module = process ? process->ModuleName() : "tagclip";
  std::uintptr_t offset = process ? process->ModuleOffset(address) : 0;
  console.WriteOut(
      FormatFailureReport(class_name, module, offset, message, line_break));
  console.WriteOut(line_break);
  if (console.Unattended() && !notice.title.empty())
    return console.ShowNotice(
        notice, offer_retry ? platform::NoticeKind::kFailureOfferingRetry
                            : platform::NoticeKind::kFailure);
  if (offer_retry) return console.FlushOfferingRetry();
  console.Flush();
  return false;
}

// Hands the snippets to the clipboard. A clipboard that cannot be had is
// reported at once; where the report is shown in a box (tagclipw.exe), it
// offers to try again with the same text, as often as the user asks. False
// when the user gave up, the report shown: the run ends with exit code 1.
bool HandOff(platform::Platform& platform,
             const std::vector<std::string_view>& snippets, Trace& trace,
             text::Encoding encoding) {
  for (;;) {
    try {
      CopySnippetsToClipboard(snippets, platform.clipboard, platform.locale,
                              &trace, encoding, &platform.console);
      return true;
    } catch (const Failure& failure) {
      if (!Report(platform.console, &platform.process, failure.class_name(),
                  failure.address(), failure.message(), true, failure.notice()))
        return false;
    }
  }
}

// Tells the person at the desktop why the files made nothing, with the
// extensions the settings know and where they are.
void ShowNothingMade(platform::Platform& platform,
                     const text::Encoded<settings::Settings>& settings,
                     const settings::SettingsFileReport& report,
                     const NothingMade& nothing) {
  const platform::Locale& locale = platform.locale;
  const platform::Locale& settings_text = locale.ForText(settings.encoding);
  // Every kind's list, in the order the lookup tries them.
  std::vector<std::string> known = {
      settings_text.ToUtf8(settings.value.href_extensions),
      settings_text.ToUtf8(settings.value.img_extensions),
      settings_text.ToUtf8(settings.value.video_extensions)};
  for (const settings::Kind& kind : settings.value.own_kinds)
    known.push_back(settings_text.ToUtf8(kind.extensions));
  const std::string path =
      locale.ForText(report.path.encoding).ToUtf8(report.path.value);
  platform.console.ShowNotice(NothingMadeNotice(locale, nothing, known, path),
                              platform::NoticeKind::kNote);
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
                  std::exception_ptr failure, const platform::Locale* locale) {
  if (console == nullptr) return 1;  // nowhere to tell it
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const Failure& f) {
      Report(*console, process, f.class_name(), f.address(), f.message(), false,
             f.notice());
    } catch (const std::bad_alloc&) {
      // A notice that cannot be made for want of memory leaves the report.
      platform::Notice notice;
      try {
        if (console->Unattended()) notice = MemoryNotice(locale);
      } catch (const std::bad_alloc&) {
      }
      Report(*console, process, "EOutOfMemory", nullptr, "Out of memory", false,
             notice);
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
    // The arguments are taken once: a run of thousands of files does not
    // copy them again to see whether it asks for help or for nothing.
    text::Encoded<std::vector<std::string>> given =
        platform.command_line.Arguments();
    if (given.value.size() == 1)
      if (std::optional<int> answered = AnswerHelp(platform)) return *answered;
    Trace trace(platform.console);
    const bool about = given.value.empty() && ShowsAbout(platform);
    // The clipboard tool starts at once, to be ready when the text is: its
    // start-up then runs beside the settings phase and the files. So do the
    // threads that will examine the files.
    if (!given.value.empty()) {
      platform.clipboard.Prepare();
      platform.workers.Expect(
          static_cast<unsigned>(ThreadsFor(platform, given.value.size())));
    }
    // The settings are read, then the file is completed with them and its
    // help, before any argument is looked at.
    settings::SettingsFile file = settings::OpenSettingsFile(platform);
    const text::Encoded<settings::Settings> settings =
        settings::ReadSettings(file, platform.locale, given.encoding);
    settings::SettingsFileReport report{file.path};
    // Where nobody reads the output, a run that makes nothing says why,
    // and where the settings are.
    const bool unattended = platform.console.Unattended();
    if (trace.on() || about)
      report.found = platform.files.ForPaths(report.path.encoding)
                         .Stat(report.path.value)
                         .ok();
    report.written = settings::CompleteSettingsFile(file, platform.locale);
    trace.UsePaths(report.path.encoding, platform.locale);
    trace.SettingsFile(report);
    if (about) ShowAbout(platform, report);
    const std::vector<std::string>& arguments = LeftToExit(
        ArgumentsIn(std::move(given), settings.encoding, platform.locale)
            .value);
    trace.UsePaths(settings.encoding, platform.locale);
    // Relative site roots start from the settings file's folder.
    const std::string settings_path =
        file.path.encoding == settings.encoding ? file.path.value
        : settings.encoding == text::Encoding::kUtf8
            ? platform.locale.ToUtf8(file.path.value)
            : platform.locale.FromUtf8(file.path.value);
    NothingMade nothing;
    nothing.given = arguments.size();
    const std::vector<std::string_view>& snippets = LeftToExit(MakeSnippets(
        platform, arguments, settings, settings_path, trace, nothing));
    if (snippets.empty()) {
      trace.NoSnippet();
      if (unattended && !arguments.empty())
        ShowNothingMade(platform, settings, report, nothing);
    } else if (!HandOff(platform, snippets, trace, settings.encoding))
      return 1;
    return 0;
  } catch (...) {
    return ReportFailure(&platform.console, &platform.process,
                         std::current_exception(), &platform.locale);
  }
}

}  // namespace tagclip::driver
