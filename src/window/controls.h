#pragma once

#include <array>
#include <string_view>

namespace quorvelin {

// What a control of the main window is made of.
enum class ControlKind {
  Button,      // QPushButton
  Label,       // QLabel
  TextBox,     // single-line QLineEdit
  StatusLine,  // single-line QLineEdit that shows text only
  TextArea,    // multi-line QPlainTextEdit
  CheckBox,    // QCheckBox
  ProgressBar  // QProgressBar
};

// One control of the main window: its object name, kind, place and size in twips inside the
// client area at the window's design size, its tab index (the tab order runs row by row, left to
// right) and its design-time text.
struct ControlSpec {
  std::string_view name;
  ControlKind kind;
  int left;
  int top;
  int width;
  int height;
  int tab;
  std::string_view text;
};

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kClientWidthTwips = 10710;
inline constexpr int kClientHeightTwips = 7080;

inline constexpr std::string_view kWindowCaption =
    "Quorvelin - Ergänzt fehlende Zeilenvorschübe und Teilt fixe Recordlängen auf";
inline constexpr std::string_view kStartTooltip = "Startet die Konvertierung";

// The controls of the main window. The window is built from this table.
inline constexpr std::array<ControlSpec, 26> kControls{{
    // clang-format off
    {"Inputfile",        ControlKind::Button,      120,  120,  4095,  255,  0, "Eingabedatei wählen..."},
    {"Ende",             ControlKind::Button,      4440, 120,  1815,  255,  1, "Ende"},
    {"Outputfile",       ControlKind::Button,      6480, 120,  4095,  255,  2, "Ausgabedatei wählen..."},
    {"InputTitel",       ControlKind::Label,       120,  480,  1095,  255,  3, "Eingabedatei:"},
    {"LängeInput",       ControlKind::Label,       1200, 480,  3735,  255,  4, ""},
    {"OutputTitel",      ControlKind::Label,       5760, 480,  1575,  255,  5, "Ausgabedatei:"},
    {"LängeOutput",      ControlKind::Label,       6840, 480,  3735,  255,  6, ""},
    {"PfadInput",        ControlKind::Label,       120,  720,  4935,  495,  7, ""},
    {"Start",            ControlKind::Button,      5160, 720,  375,  4095,  8, ">>"},
    {"PfadOutput",       ControlKind::Label,       5760, 720,  4815,  495,  9, ""},
    {"Infilename",       ControlKind::Label,       120,  1320, 4935,  255, 10, ""},
    {"Outfilename",      ControlKind::Label,       5760, 1320, 4815,  255, 11, ""},
    {"Inputtext",        ControlKind::TextArea,    120,  1680, 4935, 3135, 12, ""},
    {"Outputtext",       ControlKind::TextArea,    5640, 1680, 4935, 3135, 13, ""},
    {"ProgressBar1",     ControlKind::ProgressBar, 120,  4920, 10455, 255, 14, ""},
    {"Meldung",          ControlKind::StatusLine,  120,  5280, 10455, 285, 15, ""},
    {"Zeilenvorschuebe", ControlKind::CheckBox,    120,  5760, 4575,  195, 16, "Zeilenvorschübe ergänzen"},
    {"FixeLaenge",       ControlKind::CheckBox,    4920, 5760, 2895,  195, 17, "Feste Datensatzlänge; aufteilen alle"},
    {"Reclen",           ControlKind::TextBox,     7800, 5715, 735,   285, 18, "128"},
    {"Label2",           ControlKind::Label,       8640, 5760, 615,   255, 19, "Zeichen"},
    {"Kuerzen",          ControlKind::CheckBox,    120,  6240, 2655,  255, 20, "Datei kürzen, maximale Grösse:"},
    {"GroesseZeilen",    ControlKind::TextBox,     2760, 6210, 975,   285, 21, ""},
    {"Label1",           ControlKind::Label,       3840, 6255, 735,   255, 22, "Zeilen"},
    {"FileMakerCR",      ControlKind::CheckBox,    4920, 6240, 5655,  255, 23, "FileMaker Pro Zeilenschaltungen ersetzen"},
    {"Warnbigfile",      ControlKind::CheckBox,    120,  6720, 4575,  255, 24, "Warnung bei grossen Dateien"},
    {"FileMakerWdh",     ControlKind::CheckBox,    4920, 6720, 5775,  255, 25, "FileMaker Pro Wiederholfelder in einzelne Zeilen aufteilen"},
    // clang-format on
}};

// What a screen reader announces for the controls that have no caption of their own.
struct AccessibleText {
  std::string_view control;
  std::string_view name;
  std::string_view description;
};

inline constexpr std::array<AccessibleText, 6> kAccessibleTexts{{
    {"Meldung", "Statuszeile", "Meldungen des Programms"},
    {"Inputtext", "Vorschau Eingabe",
     "Die ersten 600 Bytes der Eingabedatei, Zeilenwechsel als <cr> und <lf> ausgeschrieben"},
    {"Outputtext", "Vorschau Ausgabe", "Die ersten 600 Bytes, wie die Konvertierung sie schreibt"},
    {"Reclen", "Datensatzlänge", "Zeichen je Datensatz bei fester Datensatzlänge"},
    {"GroesseZeilen", "Maximale Zeilenzahl", "Die Ausgabe endet nach so vielen Zeilen"},
    {"ProgressBar1", "Fortschritt", "Fortschritt der Konvertierung"},
}};

// The captions of the buttons and check boxes as they show them: the '&' marks the character
// that, with Alt, clicks the control (underlined in the caption). Ende has one for each of its
// captions. Start's caption has no letter: Alt+> reaches it.
struct MnemonicCaption {
  std::string_view caption;
  std::string_view marked;
};

inline constexpr std::array<MnemonicCaption, 11> kMnemonicCaptions{{
    {"Eingabedatei wählen...", "&Eingabedatei wählen..."},
    {"Ende", "E&nde"},
    {"Abbrechen", "A&bbrechen"},
    {"Ausgabedatei wählen...", "&Ausgabedatei wählen..."},
    {">>", "&>>"},
    {"Zeilenvorschübe ergänzen", "&Zeilenvorschübe ergänzen"},
    {"Feste Datensatzlänge; aufteilen alle", "&Feste Datensatzlänge; aufteilen alle"},
    {"Datei kürzen, maximale Grösse:", "Datei &kürzen, maximale Grösse:"},
    {"FileMaker Pro Zeilenschaltungen ersetzen", "FileMaker Pro Zeilen&schaltungen ersetzen"},
    {"Warnung bei grossen Dateien", "&Warnung bei grossen Dateien"},
    {"FileMaker Pro Wiederholfelder in einzelne Zeilen aufteilen",
     "FileMaker Pro Wieder&holfelder in einzelne Zeilen aufteilen"},
}};

// A button's or check box's caption with its mnemonic; a caption without one as it is.
constexpr std::string_view with_mnemonic(std::string_view caption) {
  for (const MnemonicCaption& m : kMnemonicCaptions) {
    if (m.caption == caption) return m.marked;
  }
  return caption;
}

inline constexpr int kTimerIntervalMs = 1000;

}  // namespace quorvelin
