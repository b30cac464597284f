#pragma once

// The number fields follow their check boxes: a click on FixeLaenge or Kuerzen, or the preview
// checking FixeLaenge, enables or disables the field that goes with it.

namespace quorvelin {

struct Session;
class Host;

// FixeLaenge was clicked (or checked by the preview): checked enables Reclen and moves the
// focus there, unchecked disables it.
void on_fixe_laenge_click(Session& session, Host& host);

// Kuerzen was clicked: checked enables GroesseZeilen and moves the focus there, unchecked
// disables it.
void on_kuerzen_click(Session& session, Host& host);

}  // namespace quorvelin
