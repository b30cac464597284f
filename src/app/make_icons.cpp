// Writes the program's icon images as PNG files for installation:
//   quorvelin_make_icons <output folder>
#include <QImage>
#include <QString>
#include <cstdio>

#include "window/icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (const int size : {16, 32}) {
    const QString file = folder + QStringLiteral("/quorvelin-%1.png").arg(size);
    if (!quorvelin::draw_icon(size).save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
