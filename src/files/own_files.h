#pragma once

#include <string>
#include <string_view>

#include "base/locale_texts.h"
#include "files/name_pattern.h"
#include "files/settings.h"

namespace quorvelin {

// The names this program writes into folders, so that converting a whole folder leaves them
// alone however often it runs: the outputs it derives (a name part ending in "_Out"), its
// temporary files (ending in kPartialSuffix), and every name the backup template of the settings
// can give, numbered " (n)" too. In the template %%NAME%% stands for any input's name and
// %%DAT%% for any stamp of the Date and Time patterns (digits where they have numbers, the
// locale's names where they have names); without a template the backups lie beside the outputs
// ("name_Out_<stamps>.ext").
class OwnFiles {
 public:
  OwnFiles(const Settings& settings, const LocaleTexts& locale);

  // Whether the template puts backups into the folder (any folder without a template).
  [[nodiscard]] bool holds_backups(const std::string& folder) const;
  // Whether the name of a file in a folder is one of the program's own; backups_there is what
  // holds_backups said of that folder.
  [[nodiscard]] bool own(std::string_view name, bool backups_there) const;

 private:
  NamePattern backup_name_;
  // The backups' folder: beside the outputs (any), one folder, or folders matching a pattern
  // (a template with a token before its last separator).
  enum class Where { Anywhere, Folder, Pattern } where_ = Where::Anywhere;
  std::string folder_;
  NamePattern folder_pattern_;
};

}  // namespace quorvelin
