#pragma once

#include <string>

namespace quorvelin {

// The settings record, read once from quorvelin.ini at start-up.
struct Settings {
  std::string Inpfad;
  std::string Outpfad;
  std::string Outdir;
  std::string Backpfad;
  std::string Date;
  std::string Time;
};

}  // namespace quorvelin
