#pragma once

#include <string>

class QLabel;
class QWidget;

namespace quorvelin {

// More for the tooltip of a label that wraps (PfadInput): shown below the label's text when that
// does not fit, alone otherwise; empty for none.
void set_tooltip_details(QLabel& label, const std::string& details);

// The window opens in the middle of the screen, at a place it sets itself: a dialog shown
// before the window manager has placed the window is then still centred over it.
void place_centred(QWidget& window);

}  // namespace quorvelin
