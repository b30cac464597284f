#include "engine/session.h"

#include "engine/host.h"
#include "engine/run_files.h"

namespace quorvelin {

Session::Session() = default;
Session::~Session() = default;

void end_program(Session& session, Host& host) {
  if (session.run_files) {
    // What was written so far takes the files' places, unless the input changed meanwhile.
    if (session.run_files->input_changed()) {
      session.run_files->discard();
    } else {
      (void)session.run_files->keep();
    }
    session.run_files.reset();
  }
  session.ending = true;
  host.end_program(session.exit_status);
}

}  // namespace quorvelin
