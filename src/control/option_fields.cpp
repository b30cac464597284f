/*
 * Keeps each number field's enabled state matching its check box, and moves the focus into a field
 * that was just enabled.
 */
#include "control/option_fields.h"

#include "control/host.h"
#include "control/session.h"

namespace quorvelin {

void on_fixe_laenge_click(Session& session, Host& host) {
  WindowState& w = session.w;
  w.Reclen_enabled = w.options.FixeLaenge;
  if (w.options.FixeLaenge) host.focus(FocusTarget::Reclen);
}

void on_kuerzen_click(Session& session, Host& host) {
  WindowState& w = session.w;
  w.GroesseZeilen_enabled = w.options.Kuerzen;
  if (w.options.Kuerzen) host.focus(FocusTarget::GroesseZeilen);
}

}  // namespace quorvelin
