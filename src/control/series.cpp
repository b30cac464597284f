/*
 * Turns the chosen paths into an ordered list of files, drops the files that are outputs of other
 * chosen files, converts the rest one by one and words the results for the window. files_of
 * expands folders, outputs_of_others prunes the list and show_inputs fills the input field and its
 * tooltip. convert_series runs each file through its preview and run_request, sharing the
 * session's cancel and ending flags with them. Its FileResult vector then feeds all_converted,
 * series_summary and series_details. convert_series clears cancel_requested itself, so a cancel
 * from before the series does not carry over.
 */
#include "control/series.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "control/detection.h"
#include "control/host.h"
#include "control/preview.h"
#include "control/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"

namespace quorvelin {

namespace {

// Folds only ASCII A to Z; bytes from 128 up, such as those of UTF-8 umlauts, stay as they are and
// so sort by byte value.
unsigned char folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Name order as a file manager shows it: letters without regard to case, ties by the bytes.
bool name_before(const std::string& a, const std::string& b) {
  const auto fa = [](char x, char y) { return folded(x) < folded(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), fa)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), fa)) return false;
  // Names equal apart from case fall back to byte order, which keeps the order strict: "Readme" (R
  // is 82) comes before "readme" (r is 114), and "A.txt" before "b.txt" because folding compares a
  // with b.
  return a < b;
}

constexpr std::string_view kDeclined =
    "Nicht umgewandelt: Die Frage nach grossen Dateien wurde mit Nein beantwortet.";
constexpr std::string_view kNotBegunCancelled = "Nicht begonnen: Ausführung wurde abgebrochen.";
constexpr std::string_view kNotBegunEnded = "Nicht begonnen: Das Programm wurde beendet.";
constexpr std::string_view kNotWrittenCancelled =
    "Nicht geschrieben: Ausführung wurde abgebrochen.";
constexpr std::string_view kNotWrittenEnded = "Nicht geschrieben: Das Programm wurde beendet.";
// The tooltip of PfadInput lists this many files at most.
constexpr std::size_t kListedFiles = 40;
// The big-file question names this many big files at most.
constexpr std::size_t kNamedBigFiles = 5;

// "und 7 weitere": the files a list leaves out.
std::string more_files(std::size_t count) {
  return "und " + std::to_string(count) + " weitere";
}

// A file's options where they differ from the window's: "Feste Datensatzlänge 128 (erkannt)"
// for one switched on that the user's options have off (detection switched it on), "... aus"
// for one switched off.
std::string options_note(const Options& file, const WindowState& w) {
  const Options& shown = w.options;
  // The user's options, without detection, decide whether a switched-on option gets "(erkannt)":
  // window off, user off and the file on with Reclen 128 gives "Feste Datensatzlänge 128
  // (erkannt)".
  const Options user = user_options(w).options;
  std::string note;
  const auto add = [&](const std::string& part) { note += (note.empty() ? "" : ", ") + part; };
  if (file.Zeilenvorschuebe != shown.Zeilenvorschuebe) {
    add(std::string("Zeilenvorschübe ergänzen") + (!file.Zeilenvorschuebe  ? " aus"
                                                   : user.Zeilenvorschuebe ? ""
                                                                           : " (erkannt)"));
  }
  // A differing Reclen counts only while the file's FixeLaenge is on; with it off the length is
  // ignored.
  if (file.FixeLaenge != shown.FixeLaenge || (file.FixeLaenge && file.Reclen != shown.Reclen)) {
    add(!file.FixeLaenge ? std::string("Feste Datensatzlänge aus")
                         : "Feste Datensatzlänge " + std::to_string(file.Reclen) +
                               (user.FixeLaenge ? "" : " (erkannt)"));
  }
  return note;
}

}  // namespace

// Singular only for exactly one: 0 gives "0 Dateien".
std::string files_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " Datei" : " Dateien");
}

// Missing paths, folders and other non-regular entries add nothing.
std::uint64_t total_length(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  for (const std::string& file : files) {
    const platform::FileStatus st = platform::status(file);
    if (st.kind == platform::FileKind::Regular) total += st.size;
  }
  return total;
}

std::vector<std::string> files_of(const std::string& path, const OwnFiles& own) {
  // A missing path is no folder either and comes back as itself, so its conversion reports the
  // problem.
  if (platform::status(path).kind != platform::FileKind::Directory) return {path};
  std::vector<platform::FolderEntry> entries;
  // Where list_folder returns true, the folder comes back whole instead of its files.
  if (platform::list_folder(path, entries)) return {path};
  // Computed once for the folder and handed to own() for every entry.
  const bool backups_there = own.holds_backups(path);
  std::vector<std::string> names;
  for (const platform::FolderEntry& e : entries) {
    if (e.hidden || own.own(e.name, backups_there)) continue;
    // Only regular files directly in the folder count; subfolders are not entered.
    if (platform::status(platform::join_path(path, e.name)).kind != platform::FileKind::Regular) {
      continue;
    }
    names.push_back(e.name);
  }
  // Sorting the bare names before joining keeps the folder prefix out of the comparison.
  std::sort(names.begin(), names.end(), name_before);
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back(platform::join_path(path, name));
  return files;
}

std::vector<std::string> files_of(const std::vector<std::string>& paths, const OwnFiles& own) {
  std::vector<std::string> files;
  // Results are concatenated without merging, so a path given twice appears twice.
  for (const std::string& path : paths) {
    std::vector<std::string> more = files_of(path, own);
    files.insert(files.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
  }
  return files;
}

std::vector<SkippedInput> outputs_of_others(std::vector<std::string>& files) {
  std::map<std::string, std::size_t> at;  // a file's place
  // emplace keeps the first place of a path listed twice.
  for (std::size_t i = 0; i < files.size(); ++i) at.emplace(files[i], i);
  // The file whose output each file is, when chosen with it.
  std::vector<std::optional<std::size_t>> input_of(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Only the name default_output_name derives is looked for. A file whose derived name is itself
    // is ignored. When several files share one output, the last one listed becomes its input.
    const auto output = at.find(default_output_name(files[i]));
    if (output != at.end() && output->second != i) input_of[output->second] = i;
  }
  // A file stays unless its input stays: of a_Out.txt and a_Out_Out.txt chosen with a.txt,
  // a_Out_Out.txt stays, as nothing replaces it.
  std::vector<int> stays(files.size(), -1);  // -1 not decided yet
  // Memoised recursion along the chain of inputs: a file stays if it has no input or its input is
  // skipped. For a.txt, a_Out.txt and a_Out_Out.txt, a.txt stays, a_Out.txt is skipped, so
  // a_Out_Out.txt stays.
  const std::function<bool(std::size_t)> decide = [&](std::size_t i) -> bool {
    if (stays[i] < 0) stays[i] = !input_of[i] || !decide(*input_of[i]) ? 1 : 0;
    return stays[i] == 1;
  };
  std::vector<SkippedInput> skipped;
  std::vector<std::string> kept;
  // Kept and skipped files both keep the order they had in files.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (decide(i)) {
      kept.push_back(files[i]);
    } else {
      skipped.push_back({files[i], "Übersprungen: Ausgabedatei der mitgewählten Datei " +
                                       displayed_file_name(files[*input_of[i]]) + "."});
    }
  }
  // files is replaced in place; afterwards the caller's vector holds only the kept files.
  files = std::move(kept);
  return skipped;
}

// started stays false and not_begun is OutputOfAnother. series_summary therefore counts the file
// as skipped rather than as part of the series, and all_converted counts it as not converted.
FileResult skipped_result(const SkippedInput& skipped) {
  FileResult r;
  r.path = skipped.path;
  r.not_begun = NotBegun::OutputOfAnother;
  r.message = skipped.reason;
  return r;
}

void show_inputs(WindowState& w, const std::vector<std::string>& files,
                 const std::vector<SkippedInput>& skipped) {
  w.PfadInput = files_text(files.size());
  std::string list;
  std::size_t listed = 0;
  const auto line = [&](const std::string& text) {
    if (!list.empty()) list += '\n';
    list += text;
  };
  // listed runs across files and then the skipped ones, so the 40-line cap covers both: 45 files
  // and 3 skipped list 40 files and end with "und 8 weitere".
  for (const std::string& file : files) {
    if (listed++ < kListedFiles) line(printable_text(file));
  }
  for (const SkippedInput& skip : skipped) {
    if (listed++ < kListedFiles) line(printable_text(skip.path) + " (" + skip.reason + ")");
  }
  if (listed > kListedFiles) line(more_files(listed - kListedFiles));
  w.PfadInput_tooltip = std::move(list);
}

// big must be a subset of the chosen files, since others is files minus big.size(). With 3 big of
// 10, three names follow and the text ends "Bei Nein werden nur die 7 anderen umgewandelt."
std::string big_files_question(const std::vector<std::string>& big, std::size_t files) {
  std::string text = "Von den " + std::to_string(files) + " gewählten Dateien sind " +
                     std::to_string(big.size()) +
                     " gross, was einige Zeit in Anspruch nehmen kann:\n";
  for (std::size_t i = 0; i < big.size() && i < kNamedBigFiles; ++i) {
    text += displayed_file_name(big[i]) + "\n";
  }
  if (big.size() > kNamedBigFiles) text += more_files(big.size() - kNamedBigFiles) + "\n";
  // When every file is big, No would leave nothing, so the question only asks whether to go on.
  if (big.size() == files) return text + "Möchten Sie wirklich fortfahren ?";
  const std::size_t others = files - big.size();
  return text + "Möchten Sie die grossen Dateien wirklich umwandeln ? Bei Nein " +
         (others == 1 ? std::string("wird nur die andere")
                      : "werden nur die " + std::to_string(others) + " anderen") +
         " umgewandelt.";
}

std::vector<FileResult> convert_series(Session& session, Host& host,
                                       const std::vector<std::string>& paths, bool preview_each,
                                       const RunPacing& pacing,
                                       const std::function<void(const FileResult&)>& on_result) {
  // on_result is optional; known calls it only when it is set.
  const auto known = [&](const FileResult& r) {
    if (on_result) on_result(r);
  };
  WindowState& w = session.w;
  const std::size_t n = paths.size();
  std::vector<FileResult> results(n);
  std::vector<std::uint64_t> sizes(n, 0);
  std::vector<bool> big(n, false);
  std::vector<std::string> big_files;
  // Sizes are read up front, 0 for non-regular paths, so every big file is known before the single
  // question.
  for (std::size_t i = 0; i < n; ++i) {
    results[i].path = paths[i];
    const platform::FileStatus st = platform::status(paths[i]);
    if (st.kind == platform::FileKind::Regular) sizes[i] = st.size;
    big[i] = asks_big_file(session, sizes[i]);
    if (big[i]) big_files.push_back(paths[i]);
  }
  // Cleared before the question so a cancel from an earlier run does not stop this series.
  session.cancel_requested = false;

  // No to the question skips the big files; one file alone is not converted at all.
  const bool skip_big =
      !big_files.empty() && (n == 1 ? !host.confirm_big_file()
                                    : !host.confirm_big_files(big_files_question(big_files, n)));
  // total leaves out declined big files, so the progress bar spans only the bytes that will be
  // converted.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!(skip_big && big[i])) total += sizes[i];
  }

  std::uint64_t done = 0;
  std::uint64_t written = 0;
  for (std::size_t i = 0; i < n; ++i) {
    FileResult& r = results[i];
    // Checked before each file, so ending or cancelling during one file stops all later ones. In
    // the reason given, ending outranks a cancel, which outranks the big-file No.
    if (session.ending || session.cancel_requested || (skip_big && big[i])) {
      r.not_begun = session.ending             ? NotBegun::Ended
                    : session.cancel_requested ? NotBegun::Cancelled
                                               : NotBegun::BigFile;
      r.message = std::string(r.not_begun == NotBegun::Ended       ? kNotBegunEnded
                              : r.not_begun == NotBegun::Cancelled ? kNotBegunCancelled
                                                                   : kDeclined);
      known(r);
      continue;
    }
    r.started = true;
    PreviewResult preview;
    if (preview_each) preview = vorschau(session, host, paths[i]);
    // A failed preview marks the file Failed with the preview's message, and no run starts.
    if (!preview.ok()) {
      r.outcome = RunOutcome::Failed;
      r.message = std::move(preview.message);
    } else {
      // done (bytes of files already handled) and total place the progress bar within the whole
      // series. written lets the run report the output length summed so far.
      const SeriesPlace place{i, n, done, total};
      RunResult result =
          run_request(session, host, request_for(session, host, paths[i], pacing, &place), written);
      r.outcome = result.outcome;
      r.options = result.options;
      r.message = std::move(result.message);
      // Only complete conversions add to written and carry their CR count; cancelled or ended runs
      // get fixed texts saying nothing was written.
      if (converted_completely(r.outcome)) {
        r.ergaenzt = result.ergaenzt;
        r.output_bytes = result.report.output_bytes;
        written += r.output_bytes;
      } else if (r.outcome == RunOutcome::Aborted) {
        r.message = std::string(kNotWrittenCancelled);
      } else if (r.outcome == RunOutcome::Ended) {
        r.message = std::string(kNotWrittenEnded);
      }
    }
    // done grows by the input's size even after a failure, so the bar moves on past that file.
    done += sizes[i];
    known(r);
  }
  // Of several files, the window shows the user's options and the lengths of all of them.
  if (preview_each) forget_detection(w);
  // LaengeInput covers all paths, declined big files included, while LaengeOutput covers only the
  // outputs written.
  w.LaengeInput = length_text(total_length(paths));
  w.LaengeOutput = length_text(written);
  return results;
}

// An empty series counts as all converted; a file skipped as another's output does not, as it was
// never started.
bool all_converted(const std::vector<FileResult>& results) {
  return std::all_of(results.begin(), results.end(), [](const FileResult& r) {
    return r.started && converted_completely(r.outcome);
  });
}

std::string series_summary(const std::vector<FileResult>& results) {
  std::size_t n = 0;
  std::size_t converted = 0;
  std::size_t failed = 0;
  std::size_t not_written = 0;  // cancelled, or the program ended
  std::size_t big = 0;
  std::size_t outputs = 0;
  std::uint64_t ergaenzt = 0;
  const FileResult* first_failure = nullptr;
  const FileResult* first = nullptr;
  for (const FileResult& r : results) {
    // Outputs of other files are counted apart and left out of n.
    if (!r.started && r.not_begun == NotBegun::OutputOfAnother) {
      ++outputs;
      continue;
    }
    ++n;
    if (first == nullptr) first = &r;
    if (!r.started) {
      // A file not begun because of a cancel or the end counts as not written, like a started run
      // that was aborted or ended.
      ++(r.not_begun == NotBegun::BigFile ? big : not_written);
    } else if (converted_completely(r.outcome)) {
      ++converted;
      ergaenzt += r.ergaenzt;
    } else if (r.outcome == RunOutcome::Aborted || r.outcome == RunOutcome::Ended) {
      ++not_written;
    } else {
      ++failed;
      if (first_failure == nullptr) first_failure = &r;
    }
  }
  // Nothing begun, for one reason (a No at the big-file question, the program ending): the
  // reason says it all.
  if (first != nullptr && converted + failed == 0 && (big == n || not_written == n) &&
      !first->started) {
    return first->message;
  }
  std::string text;
  // Failures take precedence over a cancel, which takes precedence over success; an empty series
  // reads "Fertig! 0 Dateien, 0 <CR> ergänzt."
  if (failed != 0) {
    text = "Fehler bei " + std::to_string(failed) + " von " + files_text(n) + ", " +
           std::to_string(converted) + " umgewandelt";
  } else if (not_written != 0) {
    text = "Abgebrochen nach " + std::to_string(converted) + " von " + files_text(n);
  } else {
    text = "Fertig! " +
           (converted == n ? files_text(n) : std::to_string(converted) + " von " + files_text(n));
  }
  text += ", " + std::to_string(ergaenzt) + " <CR> ergänzt";
  if (not_written != 0) {
    // With failures present, the count is marked as cancelled to tell it apart from the failures.
    text += std::string(failed != 0 ? ", abgebrochen: " : ", ") + std::to_string(not_written) +
            " nicht geschrieben";
  }
  if (big != 0) text += ", " + std::to_string(big) + " grosse übersprungen";
  if (outputs != 0) text += ", " + std::to_string(outputs) + " übersprungen";
  // With 2 of 12 failed and 10 converted the text becomes "Fehler bei 2 von 12 Dateien, 10
  // umgewandelt, N <CR> ergänzt; zuerst name: message", with no final period added.
  if (first_failure == nullptr) return text + ".";
  // The failure's own message comes last, as it may end in any way.
  return text + "; zuerst " + displayed_file_name(first_failure->path) + ": " +
         first_failure->message;
}

std::string series_details(const std::vector<FileResult>& results, const WindowState& w) {
  std::string text;
  for (const FileResult& r : results) {
    // One line per result, skipped outputs included; a note appears only for files whose run
    // recorded options.
    if (!text.empty()) text += '\n';
    text += displayed_file_name(r.path) + ": ";
    const std::string note = r.options ? options_note(*r.options, w) : std::string();
    if (!note.empty()) text += note + " – ";
    text += r.message;
  }
  return text;
}

}  // namespace quorvelin
