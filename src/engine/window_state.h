#pragma once

#include <string>
#include <string_view>

namespace quorvelin {

// The values of the window's controls, addressed by their control names. The logic reads the
// options from here at the moment it needs them and writes messages, lengths and progress into
// it; the window shows it and writes the user's edits back at once.
struct WindowState {
  // Labels.
  std::string PfadInput;
  std::string PfadOutput;
  // PfadOutput holds the name a run derived from PfadInput, not one the user chose.
  bool PfadOutput_derived = false;
  std::string Infilename;
  std::string Outfilename;
  std::string LaengeInput;
  std::string LaengeOutput;

  // Preview views and the status line (all UTF-8 text).
  std::string Inputtext;
  std::string Outputtext;
  std::string Meldung;
  // More about the status line, shown with it as its tooltip (the result of every file of a
  // series); empty for none.
  std::string Meldung_details;

  // Options and their value fields.
  bool Zeilenvorschuebe = true;
  bool FixeLaenge = false;
  std::string Reclen = "128";
  bool Reclen_enabled = false;
  bool Kuerzen = false;
  std::string GroesseZeilen;
  bool GroesseZeilen_enabled = false;
  bool FileMakerCR = false;
  bool FileMakerWdh = false;
  bool Warnbigfile = true;

  // Buttons.
  bool Start_enabled = false;
  bool Inputfile_enabled = true;
  bool Outputfile_enabled = true;
  // Why Outputfile is not offered; empty while it is.
  std::string Outputfile_tooltip;
  std::string Ende_caption = "Ende";
  bool Ende_default = false;

  // ProgressBar1: 0 to 100, fractional.
  float ProgressBar1 = 0.0F;
};

// Ende's caption while no run is in progress, and while one is (it cancels the run then).
inline constexpr std::string_view kEndeIdle = "Ende";
inline constexpr std::string_view kEndeRunning = "Abbrechen";

}  // namespace quorvelin
