#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/run.h"

namespace quorvelin {

struct Session;
class Host;

// How start-up left the program.
enum class StartMode {
  MissingSettings,  // no usable settings file: reported, waited for, program ended
  Interactive,      // waiting for the user
  Batch,            // a file was (or was to be) converted and the program ended
};

// The settings file, looked up in the current directory only.
inline constexpr std::string_view kSettingsFileName = "quorvelin.ini";

// Waits the given number of seconds (below 1 means 3) on the host's monotonic clock, yielding
// to the event loop meanwhile. Returns at once when the program is ending.
void warten(Session& session, Host& host, double seconds);

// The input path given on the command line: the arguments after the program's name joined by
// single blanks; one pair of double quotes around the whole text is removed.
std::string command_line_path(int argc, const char* const* argv);

// Shows the window, reads the settings file from cwd, sets the options to their defaults and
// either converts the file named by the command line (or else by Inpfad) and ends the program,
// or leaves the program waiting for the user. session.exit_status tells batch callers the
// outcome: 0 when the file was converted completely, 2 without a settings file, 1 otherwise.
StartMode start_up(Session& session, Host& host, std::string_view command_line,
                   const std::filesystem::path& cwd, const RunPacing& pacing = {});

}  // namespace quorvelin
