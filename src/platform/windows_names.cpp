// Names in folders on Windows: what POSIX systems need and Windows does without.
#include "platform/file.h"

namespace quorvelin::platform {

// NTFS and ReFS store a rename in their journal with it; FlushFileBuffers on a folder would need
// the rights of an administrator.
void sync_folder(const std::string& /*path*/) {}

// Creating a symbolic link takes a right that only administrators and developer mode grant, and
// a folder's access list says who may write there, not its mode: the rule for folders others may
// write to is one of POSIX systems.
bool foreign_link(const std::string& /*path*/) {
  return false;
}

}  // namespace quorvelin::platform
