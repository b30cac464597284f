#pragma once

#include <string>

namespace quorvelin {

struct Session;

// The folder the Open and Save dialogs start in: the folder of the last input (the first of
// several chosen or dropped together, else PfadInput; a relative one counts from the current
// directory) when it is there, else the user's Documents folder. Never the current directory
// for its own sake: started from the Start menu or through Send To, that is the program's
// folder.
std::string dialog_folder(const Session& session);

}  // namespace quorvelin
