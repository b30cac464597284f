// Writes the program's icon images for installation and for the Windows program's resources:
//   quorvelin_make_icons <output folder>
// gives quorvelin-16.png, quorvelin-32.png and quorvelin.ico (16, 32 and 64 pixels; the 64 one
// is the 32 one doubled, for Explorer's bigger views).
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "window/icon.h"

namespace {

void put16(QByteArray& out, std::uint16_t value) {
  const std::uint16_t le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, std::uint32_t value) {
  const std::uint32_t le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 4);
}

// One icon image as Windows keeps it in an .ico: a BITMAPINFOHEADER of twice the height, the
// 32-bit BGRA rows bottom-up, then the 1-bit transparency mask (rows padded to 32 bits).
QByteArray dib_of(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const int size = argb.width();
  QByteArray out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(2 * size));
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  for (int i = 0; i < 6; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) put32(out, argb.pixel(x, y));
  }
  const int mask_row = ((size + 31) / 32) * 4;
  for (int y = size - 1; y >= 0; --y) {
    QByteArray row(mask_row, '\0');
    for (int x = 0; x < size; ++x) {
      if (qAlpha(argb.pixel(x, y)) == 0)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(row);
  }
  return out;
}

QByteArray ico_of(const std::vector<QImage>& images) {
  std::vector<QByteArray> dibs;
  for (const QImage& image : images) dibs.push_back(dib_of(image));
  QByteArray out;
  put16(out, 0);
  put16(out, 1);  // an icon
  put16(out, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append('\0');  // no palette
    out.append('\0');
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(dibs[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(dibs[i].size());
  }
  for (const QByteArray& dib : dibs) out.append(dib);
  return out;
}

}  // namespace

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
  const QImage big = quorvelin::draw_icon(32);
  const QByteArray ico = ico_of({quorvelin::draw_icon(16), big, big.scaled(64, 64)});
  QFile file(folder + QStringLiteral("/quorvelin.ico"));
  if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size() || !file.flush()) {
    std::fprintf(stderr, "cannot write %s\n", file.fileName().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
