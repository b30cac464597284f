#pragma once

class QWidget;

namespace quorvelin {

// The window opens in the middle of the screen, at a place it sets itself: a dialog shown
// before the window manager has placed the window is then still centred over it.
void place_centred(QWidget& window);

}  // namespace quorvelin
