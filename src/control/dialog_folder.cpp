#include "control/dialog_folder.h"

#include "control/session.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"

namespace quorvelin {

std::string dialog_folder(const Session& session) {
  const std::string& input = session.inputs.empty() ? session.w.PfadInput : session.inputs.front();
  // "12 Dateien" after several inputs, or a bare name, has no folder of its own. A file in the
  // root keeps the root's separator.
  std::string folder;
  if (!input.empty()) {
    folder = dateiteil(input, "Path");
    if (folder.empty() || folder.back() == ':') folder = dateiteil(input, "Path\\");
  }
  if (!folder.empty() && !platform::path_from_utf8(folder).is_absolute()) {
    folder = platform::join_path(platform::current_directory(), folder);
  }
  if (!folder.empty() && platform::status(folder).kind == platform::FileKind::Directory) {
    return folder;
  }
  return platform::documents_directory();
}

}  // namespace quorvelin
