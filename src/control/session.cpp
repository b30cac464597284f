#include "control/session.h"

#include "control/host.h"
#include "engine/run.h"

namespace quorvelin {

Session::Session() = default;
Session::~Session() = default;

void end_program(Session& session, Host& host) {
  if (session.run != nullptr) session.run->close_for_end();
  session.ending = true;
  host.end_program(session.exit_status);
}

}  // namespace quorvelin
