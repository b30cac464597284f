#pragma once

#include <QIcon>
#include <QImage>

namespace quorvelin {

// The program's icon drawn at one of its sizes (16 or 32 pixels square): a sheet of paper with
// text lines and a line-break arrow, in at most 16 colours, one of them transparent.
QImage draw_icon(int size);

// The icon with its 32 x 32 and 16 x 16 images.
QIcon app_icon();

}  // namespace quorvelin
