#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvelin {

// The options of a conversion: one record for the settings file's start-up values, the window,
// the batch modes, the run and the bench driver. Fields are named like their controls (and the
// settings keys). The two numbers are parsed once, where their text is read (a field edited, a
// settings line); 0 stands for a text that is no positive whole number.
struct Options {
  bool Zeilenvorschuebe = true;     // a CR before every bare LF
  bool FixeLaenge = false;          // a line break after every Reclen characters
  std::uint64_t Reclen = 128;       // the record length
  bool Kuerzen = false;             // the output ends after GroesseZeilen lines
  std::uint64_t GroesseZeilen = 0;  // the maximum number of lines
  bool FileMakerCR = false;         // FileMaker's in-field line break (VT) becomes CR LF
  bool FileMakerWdh = false;        // a CR LF before FileMaker's repeating-field separator (GS)
  bool Warnbigfile = true;          // ask before converting a big file
  // The big file: more bytes than this. Only the settings file sets it (key Warngroesse).
  std::uint64_t Warngroesse = 10000;

  friend bool operator==(const Options&, const Options&) = default;
};

// The built-in text of the record length field, whose value is Options{}.Reclen.
inline constexpr std::string_view kDefaultReclenText = "128";

// A flag for each option, named like it: which options the user set, or which ones detection
// switched on.
struct OptionFlags {
  bool Zeilenvorschuebe = false;
  bool FixeLaenge = false;
  bool Reclen = false;
  bool Kuerzen = false;
  bool GroesseZeilen = false;
  bool FileMakerCR = false;
  bool FileMakerWdh = false;
  bool Warnbigfile = false;

  friend bool operator==(const OptionFlags&, const OptionFlags&) = default;
};

// One option as a control and a settings key: a check box, or a number field, and its flag.
// (Warngroesse has no control; the settings file reads it on its own.)
struct OptionField {
  std::string_view name;
  bool Options::*check = nullptr;
  std::uint64_t Options::*number = nullptr;
  bool OptionFlags::*flag = nullptr;
};

inline constexpr std::array<OptionField, 8> kOptionFields{{
    {"Zeilenvorschuebe", &Options::Zeilenvorschuebe, nullptr, &OptionFlags::Zeilenvorschuebe},
    {"FixeLaenge", &Options::FixeLaenge, nullptr, &OptionFlags::FixeLaenge},
    {"Reclen", nullptr, &Options::Reclen, &OptionFlags::Reclen},
    {"Kuerzen", &Options::Kuerzen, nullptr, &OptionFlags::Kuerzen},
    {"GroesseZeilen", nullptr, &Options::GroesseZeilen, &OptionFlags::GroesseZeilen},
    {"FileMakerCR", &Options::FileMakerCR, nullptr, &OptionFlags::FileMakerCR},
    {"FileMakerWdh", &Options::FileMakerWdh, nullptr, &OptionFlags::FileMakerWdh},
    {"Warnbigfile", &Options::Warnbigfile, nullptr, &OptionFlags::Warnbigfile},
}};

// The numeric value of a field's text: the signed decimal number at its start, blanks anywhere
// skipped, a full stop as the decimal point; 0 when the text starts with no number.
double numeric_value(std::string_view text);

// The value of a field's text (a record length, a maximum number of lines) when that is a
// positive whole number, else 0.
std::uint64_t positive_whole_number(std::string_view text);

}  // namespace quorvelin
