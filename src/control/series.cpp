#include "control/series.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "control/host.h"
#include "control/preview.h"
#include "control/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"

namespace quorvelin {

namespace {

unsigned char folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Name order as a file manager shows it: letters without regard to case, ties by the bytes.
bool name_before(const std::string& a, const std::string& b) {
  const auto fa = [](char x, char y) { return folded(x) < folded(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), fa)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), fa)) return false;
  return a < b;
}

// The options as the window holds them, with their fields' texts and states.
struct OptionFields {
  Options options;
  std::string reclen_text, groesse_zeilen_text;
  bool Reclen_enabled, GroesseZeilen_enabled;

  explicit OptionFields(const WindowState& w)
      : options(w.options),
        reclen_text(w.reclen_text()),
        groesse_zeilen_text(w.groesse_zeilen_text()),
        Reclen_enabled(w.Reclen_enabled),
        GroesseZeilen_enabled(w.GroesseZeilen_enabled) {}

  void restore(WindowState& w) const {
    w.set_options(options, reclen_text, groesse_zeilen_text);
    w.Reclen_enabled = Reclen_enabled;
    w.GroesseZeilen_enabled = GroesseZeilen_enabled;
  }
};

constexpr std::string_view kDeclined =
    "Nicht umgewandelt: Die Frage nach grossen Dateien wurde mit Nein beantwortet.";
constexpr std::string_view kNotBegunCancelled = "Nicht begonnen: Ausführung wurde abgebrochen.";
constexpr std::string_view kNotBegunEnded = "Nicht begonnen: Das Programm wurde beendet.";

}  // namespace

std::string files_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " Datei" : " Dateien");
}

std::uint64_t total_length(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  for (const std::string& file : files) {
    const platform::FileStatus st = platform::status(file);
    if (st.kind == platform::FileKind::Regular) total += st.size;
  }
  return total;
}

std::vector<std::string> files_of(const std::string& path, const OwnFiles& own) {
  if (platform::status(path).kind != platform::FileKind::Directory) return {path};
  std::vector<platform::FolderEntry> entries;
  if (platform::list_folder(path, entries)) return {path};
  const bool backups_there = own.holds_backups(path);
  std::vector<std::string> names;
  for (const platform::FolderEntry& e : entries) {
    if (e.hidden || own.own(e.name, backups_there)) continue;
    if (platform::status(platform::join_path(path, e.name)).kind != platform::FileKind::Regular) {
      continue;
    }
    names.push_back(e.name);
  }
  std::sort(names.begin(), names.end(), name_before);
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back(platform::join_path(path, name));
  return files;
}

std::vector<std::string> files_of(const std::vector<std::string>& paths, const OwnFiles& own) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::vector<std::string> more = files_of(path, own);
    files.insert(files.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
  }
  return files;
}

std::vector<FileResult> convert_series(Session& session, Host& host,
                                       const std::vector<std::string>& paths, bool preview_each,
                                       const RunPacing& pacing,
                                       const std::function<void(const FileResult&)>& on_result) {
  const auto known = [&](const FileResult& r) {
    if (on_result) on_result(r);
  };
  WindowState& w = session.w;
  const std::size_t n = paths.size();
  std::vector<FileResult> results(n);
  std::vector<std::uint64_t> sizes(n, 0);
  std::uint64_t total = 0;
  std::size_t big = 0;
  for (std::size_t i = 0; i < n; ++i) {
    results[i].path = paths[i];
    const platform::FileStatus st = platform::status(paths[i]);
    if (st.kind == platform::FileKind::Regular) sizes[i] = st.size;
    total += sizes[i];
    if (asks_big_file(session, sizes[i])) ++big;
  }
  session.cancel_requested = false;

  if (big != 0 && (!host.confirm_big_files(big, n) || session.ending)) {
    for (FileResult& r : results) {
      r.message = std::string(session.ending ? kNotBegunEnded : kDeclined);
      known(r);
    }
    return results;
  }

  const OptionFields start(w);
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < n; ++i) {
    FileResult& r = results[i];
    if (session.ending || session.cancel_requested) {
      r.message = std::string(session.ending ? kNotBegunEnded : kNotBegunCancelled);
      known(r);
      continue;
    }
    r.started = true;
    PreviewResult preview;
    if (preview_each) {
      start.restore(w);
      preview = vorschau(session, host, paths[i]);
    }
    if (!preview.ok()) {
      r.outcome = RunOutcome::Failed;
      r.message = std::move(preview.message);
    } else {
      const SeriesPlace place{i, n, done, total};
      RunResult result =
          run_request(session, host, request_for(session, host, paths[i], pacing, &place));
      r.outcome = result.outcome;
      r.message = std::move(result.message);
      if (converted_completely(r.outcome)) r.ergaenzt = result.ergaenzt;
    }
    done += sizes[i];
    known(r);
  }
  return results;
}

bool all_converted(const std::vector<FileResult>& results) {
  return std::all_of(results.begin(), results.end(), [](const FileResult& r) {
    return r.started && converted_completely(r.outcome);
  });
}

std::string series_summary(const std::vector<FileResult>& results) {
  std::size_t converted = 0;
  std::size_t failed = 0;
  std::size_t not_begun = 0;
  std::uint64_t ergaenzt = 0;
  const FileResult* first_failure = nullptr;
  for (const FileResult& r : results) {
    if (!r.started) {
      ++not_begun;
    } else if (converted_completely(r.outcome)) {
      ++converted;
      ergaenzt += r.ergaenzt;
    } else {
      ++failed;
      if (first_failure == nullptr) first_failure = &r;
    }
  }
  const std::size_t n = results.size();
  // Nothing begun: why not (a No at the big-file question, the program ending) says it all.
  if (not_begun == n && n != 0) return results.front().message;
  std::string text = "Fertig! ";
  text += converted == n ? files_text(n) : std::to_string(converted) + " von " + files_text(n);
  text += ", " + std::to_string(ergaenzt) + " <CR> ergänzt";
  if (not_begun != 0) text += "; " + std::to_string(not_begun) + " nicht begonnen";
  if (failed == 0) return text + ".";
  // The failure's own message comes last, as it may end in any way.
  return text + "; " + std::to_string(failed) + " nicht umgewandelt, zuerst " +
         displayed_file_name(first_failure->path) + ": " + first_failure->message;
}

std::string series_details(const std::vector<FileResult>& results) {
  std::string text;
  for (const FileResult& r : results) {
    if (!text.empty()) text += '\n';
    text += displayed_file_name(r.path) + ": " + r.message;
  }
  return text;
}

}  // namespace quorvelin
