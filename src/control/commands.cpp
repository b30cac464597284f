#include "control/commands.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "control/conversion.h"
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

void on_option_changed(Session& session) {
  if (!session.preview.kept || run_in_progress(session)) return;
  // The view is all that is to change: the sample is converted afresh, without counting into
  // the session's state or the status line.
  const PreviewSample& sample = session.preview;
  ConvertState fresh;
  const std::string converted =
      convert_piece(fresh, session.w.options, sample.bytes, sample.encoding);
  session.w.Outputtext = converted_view(sample, converted, session.w.options);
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
  session.w.Outputfile_enabled = true;
  session.w.Outputfile_tooltip.clear();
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
  session.w.Meldung_details.clear();
  session.w.PfadInput = std::move(path);
  // A derived output name belongs to the input it was derived from; a chosen one stays.
  if (session.w.PfadOutput_derived) {
    session.w.PfadOutput.clear();
    session.w.PfadOutput_derived = false;
  }
  const PreviewResult preview = vorschau(session, host);
  if (!preview.ok()) return false;
  session.w.Meldung = "Ausgabedatei wählen oder Konvertierung starten...";
  session.w.Start_enabled = true;
  session.w.LaengeInput = length_text(preview.length);
  // The output's length and the progress belonged to the previous input.
  session.w.LaengeOutput.clear();
  session.w.ProgressBar1 = 0.0F;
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
  // The first file is previewed and detects the options for all.
  w.PfadInput = files.front();
  w.PfadOutput.clear();
  w.PfadOutput_derived = false;
  const PreviewResult preview = vorschau(session, host);
  if (!preview.ok()) return false;
  w.PfadInput = files_text(files.size());
  w.LaengeInput = length_text(total_length(files));
  w.Meldung = w.PfadInput + " gewählt, Konvertierung starten...";
  w.Start_enabled = true;
  w.Outputfile_enabled = false;
  w.Outputfile_tooltip = std::string(kOwnOutputEach);
  w.LaengeOutput.clear();
  w.ProgressBar1 = 0.0F;
  session.inputs = std::move(files);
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
  if (session.inputs.size() < 2) {
    run_conversion(session, host, pacing);
    return;
  }
  WindowState& w = session.w;
  const std::vector<std::string> files = session.inputs;
  const std::vector<FileResult> results = convert_series(session, host, files, false, pacing);
  if (session.ending) return;
  // The length of all files again, after each file's own.
  w.LaengeInput = length_text(total_length(files));
  w.Meldung = series_summary(results);
  w.Meldung_details = series_details(results);
  host.paint_status();
}

void on_output_chosen(Session& session, std::string path) {
  if (path.empty()) return;
  session.w.PfadOutput = std::move(path);
  session.w.PfadOutput_derived = false;
}

std::string output_dialog_preset(const Session& session) {
  const std::string name = session.w.PfadInput.empty()
                               ? std::string()
                               : displayed_file_name(default_output_name(session.w.PfadInput));
  return platform::join_path(dialog_folder(session), name);
}

}  // namespace quorvelin
