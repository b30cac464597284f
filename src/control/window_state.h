#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/options.h"

namespace quorvelin {

// The values of the window's controls, addressed by their control names. The logic reads the
// options from here at the moment it needs them and writes messages, lengths and progress into
// it; the window shows it and writes the user's edits back at once.
struct WindowState {
  // Labels.
  std::string PfadInput;
  std::string PfadOutput;
  // More about PfadInput, shown as its tooltip (the chosen files); empty for none.
  std::string PfadInput_tooltip;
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

  // The options: the check boxes and the values of the number fields Reclen and GroesseZeilen.
  Options options;
  // The options the user set, by hand or by a line of the settings file: detection leaves them
  // as the user left them.
  OptionFlags user_set;
  // The options detection switched on for the input shown, untouched by the user since; choosing
  // another input switches them off again. With Reclen, its text before detection set it.
  OptionFlags detected;
  std::string reclen_before_detection;
  bool Reclen_enabled = false;
  bool GroesseZeilen_enabled = false;
  // The texts of the number fields as shown. Setting one parses it into its value in options.
  [[nodiscard]] const std::string& reclen_text() const { return reclen_text_; }
  [[nodiscard]] const std::string& groesse_zeilen_text() const { return groesse_zeilen_text_; }
  void set_reclen_text(std::string text) {
    options.Reclen = positive_whole_number(text);
    reclen_text_ = std::move(text);
  }
  void set_groesse_zeilen_text(std::string text) {
    options.GroesseZeilen = positive_whole_number(text);
    groesse_zeilen_text_ = std::move(text);
  }
  // All options with the texts of the number fields whose values they hold already (read from
  // the settings file).
  void set_options(const Options& values, std::string reclen, std::string groesse_zeilen) {
    options = values;
    reclen_text_ = std::move(reclen);
    groesse_zeilen_text_ = std::move(groesse_zeilen);
  }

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

 private:
  std::string reclen_text_{kDefaultReclenText};
  std::string groesse_zeilen_text_;
};

// Ende's caption while no run is in progress, and while one is (it cancels the run then).
inline constexpr std::string_view kEndeIdle = "Ende";
inline constexpr std::string_view kEndeRunning = "Abbrechen";

}  // namespace quorvelin
