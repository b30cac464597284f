/*
 * Defines Session's default lifetime and ends the program by marking the session before telling
 * the host.
 */
#include "control/session.h"

#include "control/host.h"

namespace quorvelin {

Session::Session() = default;
Session::~Session() = default;

void end_program(Session& session, Host& host) {
  session.ending = true;
  host.end_program(session.exit_status);
}

}  // namespace quorvelin
