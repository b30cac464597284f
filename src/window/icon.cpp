#include "window/icon.h"

#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QVector>
#include <array>

namespace quorvelin {

namespace {

// The sixteen colours the icon may use; the first one is transparent.
const std::array<QRgb, 16> kPalette{
    qRgba(0, 0, 0, 0),   qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),
    qRgb(128, 128, 0),   qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128),
    qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 160, 0),
    qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(0, 255, 255), qRgb(255, 255, 255),
};

constexpr int kBlack = 1;
constexpr int kNavy = 5;
constexpr int kSilver = 8;
constexpr int kGrey = 9;
constexpr int kRed = 10;
constexpr int kWhite = 15;

QColor colour(int index) {
  return QColor::fromRgba(kPalette[static_cast<std::size_t>(index)]);
}

// Draws on a 32-unit grid scaled to the image; no antialiasing, so every pixel keeps one of
// the palette's colours.
void paint(QPainter& p, int size) {
  const double s = size / 32.0;
  auto x = [s](int v) { return static_cast<int>(v * s); };

  // The sheet with a folded corner.
  const QPolygon sheet(QVector<QPoint>{
      {x(5), x(2)}, {x(21), x(2)}, {x(27), x(8)}, {x(27), x(30) - 1}, {x(5), x(30) - 1}});
  p.setPen(colour(kBlack));
  p.setBrush(colour(kWhite));
  p.drawPolygon(sheet);
  const QPolygon fold(QVector<QPoint>{{x(21), x(2)}, {x(21), x(8)}, {x(27), x(8)}});
  p.setBrush(colour(kSilver));
  p.drawPolygon(fold);

  // Text lines of different lengths.
  p.setPen(Qt::NoPen);
  p.setBrush(colour(kNavy));
  const std::array<std::array<int, 2>, 4> lines{{{9, 17}, {13, 21}, {17, 14}, {21, 19}}};
  for (const auto& line : lines) {
    const int top = x(line[0]);
    const int height = size >= 32 ? 2 : 1;
    p.drawRect(x(8), top, x(line[1]) - x(8), height);
  }

  // The line-break arrow: down from the right, then left to the arrow head.
  p.setBrush(colour(kRed));
  const int w = size >= 32 ? 2 : 1;
  p.drawRect(x(23), x(14), w, x(25) - x(14));
  p.drawRect(x(14), x(25), x(23) - x(14) + w, w);
  const QPolygon head(QVector<QPoint>{{x(10), x(25) + w / 2}, {x(15), x(21)}, {x(15), x(29)}});
  p.drawPolygon(head);

  // A shadow along the right edge.
  p.setBrush(colour(kGrey));
  p.drawRect(x(28) - 1, x(9), size >= 32 ? 1 : 0, x(30) - x(9));
}

}  // namespace

QImage draw_icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    paint(p, size);
  }
  QList<QRgb> table(kPalette.begin(), kPalette.end());
  return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

QIcon app_icon() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(draw_icon(32)));
  icon.addPixmap(QPixmap::fromImage(draw_icon(16)));
  return icon;
}

}  // namespace quorvelin
