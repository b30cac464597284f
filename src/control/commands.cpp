#include "control/commands.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "control/conversion.h"
#include "control/detection.h"
#include "control/dialog_folder.h"
#include "control/host.h"
#include "control/preview.h"
#include "control/series.h"
#include "control/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"

namespace quorvelin {

void on_option_changed(Session& session, std::string_view option) {
  for (const OptionField& field : kOptionFields) {
    if (field.name == option) set_by_user(session.w, field);
  }
  if (!session.preview.kept || run_in_progress(session)) return;
  // The view is all that is to change: the sample is converted afresh, without counting into
  // the session's state or the status line.
  const PreviewSample& sample = session.preview;
  ConvertState fresh;
  session.w.Outputtext = converted_view(sample, converted_sample(sample, session.w.options, fresh));
}

void on_timer_tick(Session& session, Host& host) {
  if (!run_in_progress(session)) return;
  // A cancel asked for (abbruch) is completed by the run as soon as this yield returns.
  host.paint_status();
}

void on_ende_click(Session& session, Host& host) {
  if (run_in_progress(session)) {
    session.abbruch = true;
    session.cancel_requested = true;
    session.cancel_clicked_at = host.now();
    return;
  }
  const auto now = host.now();
  if (session.cancel_clicked_at && now - *session.cancel_clicked_at < kCancelGuard) return;
  if (session.run_ended_at && now - *session.run_ended_at < kRunEndGuard) return;
  end_program(session, host);
}

namespace {

// Back to one input: Outputfile is offered again.
void single_input(Session& session) {
  session.inputs.clear();
  session.inputs_skipped.clear();
  session.w.PfadInput_tooltip.clear();
  session.w.Outputfile_enabled = true;
  session.w.Outputfile_tooltip.clear();
}

// After choosing: what to do next, or that the sample holds FileMaker's characters while the
// options that convert them are off.
void chosen_message(WindowState& w, const Detection& found, std::string next) {
  const bool filemaker =
      (found.vt && !w.options.FileMakerCR) || (found.gs && !w.options.FileMakerWdh);
  w.Meldung = filemaker ? std::string(kFileMakerFound) : std::move(next);
}

}  // namespace

bool on_close_requested(Session& session, Host& host) {
  if (session.ending) return true;
  if (!run_in_progress(session)) {
    end_program(session, host);
    return true;
  }
  if (session.end_after_cancel || !host.confirm_end_during_run()) return false;
  // The run may have ended while the question was open.
  if (!run_in_progress(session)) {
    end_program(session, host);
    return true;
  }
  session.abbruch = true;
  session.end_after_cancel = true;
  return false;
}

bool on_input_chosen(Session& session, Host& host, std::string path) {
  if (path.empty()) return false;
  single_input(session);
  WindowState& w = session.w;
  w.Meldung_details.clear();
  w.PfadInput = std::move(path);
  // An output belongs to the input it was chosen or derived for.
  w.PfadOutput.clear();
  const PreviewResult preview = vorschau(session, host);
  if (!preview.ok()) return false;
  chosen_message(w, preview.detection, "Ausgabedatei wählen oder Konvertierung starten...");
  w.Start_enabled = true;
  w.LaengeInput = length_text(preview.length);
  // The output's length and the progress belonged to the previous input.
  w.LaengeOutput.clear();
  w.ProgressBar1 = 0.0F;
  return true;
}

bool drops_taken(const Session& session) {
  return !session.ending && session.w.Inputfile_enabled && !run_in_progress(session);
}

bool on_inputs_chosen(Session& session, Host& host, const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  std::vector<std::string> files = files_of(paths, OwnFiles(session.settings, session.locale));
  WindowState& w = session.w;
  if (files.empty()) {
    w.Meldung = std::string(kNoFilesFound);
    w.Meldung_details.clear();
    return false;
  }
  if (files.size() == 1) return on_input_chosen(session, host, std::move(files.front()));

  single_input(session);
  w.Meldung_details.clear();
  std::vector<SkippedInput> skipped = outputs_of_others(files);
  // The first file is previewed; each file detects its own options when it is converted.
  w.PfadInput = files.front();
  w.PfadOutput.clear();
  const PreviewResult preview = vorschau(session, host);
  if (!preview.ok()) return false;
  show_inputs(w, files, skipped);
  w.LaengeInput = length_text(total_length(files));
  chosen_message(w, preview.detection, w.PfadInput + " gewählt, Konvertierung starten...");
  w.Start_enabled = true;
  w.Outputfile_enabled = false;
  w.Outputfile_tooltip = std::string(kOwnOutputEach);
  w.LaengeOutput.clear();
  w.ProgressBar1 = 0.0F;
  session.inputs = std::move(files);
  session.inputs_skipped = std::move(skipped);
  return true;
}

void on_files_dropped(Session& session, Host& host, const std::vector<std::string>& local_paths,
                      bool other_items) {
  if (!drops_taken(session)) return;
  if (other_items || local_paths.empty() ||
      std::any_of(local_paths.begin(), local_paths.end(),
                  [](const std::string& p) { return p.empty(); })) {
    session.w.Meldung = std::string(kLocalFilesNeeded);
    session.w.Meldung_details.clear();
    return;
  }
  on_inputs_chosen(session, host, local_paths);
}

void start_conversion(Session& session, Host& host, const RunPacing& pacing) {
  if (!several_inputs(session)) {
    run_conversion(session, host, pacing);
    return;
  }
  WindowState& w = session.w;
  const std::vector<std::string> files = session.inputs;
  std::vector<FileResult> results = convert_series(session, host, files, false, pacing);
  if (session.ending) return;
  for (const SkippedInput& skip : session.inputs_skipped) results.push_back(skipped_result(skip));
  w.Meldung = series_summary(results);
  w.Meldung_details = series_details(results, w);
  host.paint_status();
}

void on_output_chosen(Session& session, std::string path) {
  if (path.empty()) return;
  session.w.PfadOutput = std::move(path);
}

std::string output_dialog_preset(const Session& session) {
  const std::string name = session.w.PfadInput.empty()
                               ? std::string()
                               : displayed_file_name(default_output_name(session.w.PfadInput));
  return platform::join_path(dialog_folder(session), name);
}

}  // namespace quorvelin
