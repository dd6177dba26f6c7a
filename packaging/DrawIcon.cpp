// Draws the program's icon, a digest sheet with a check mark, at the size asked, as PNG.
// Build-time tool: the 32 x 32 rendering becomes the program's MAINICON and the others the
// desktop's hicolor icons.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

namespace {

void Draw(QPainter& p) {
  // The drawing is on a 256-unit square.
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, 256);
  back.setColorAt(0, QColor(0x2A, 0x7F, 0xA8));
  back.setColorAt(1, QColor(0x15, 0x4E, 0x6E));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

  QPainterPath sheet;
  sheet.moveTo(60, 36);
  sheet.lineTo(150, 36);
  sheet.lineTo(188, 74);
  sheet.lineTo(188, 214);
  sheet.lineTo(60, 214);
  sheet.closeSubpath();
  p.setBrush(QColor(0xFA, 0xFC, 0xFD));
  p.drawPath(sheet);
  QPainterPath fold;
  fold.moveTo(150, 36);
  fold.lineTo(150, 74);
  fold.lineTo(188, 74);
  fold.closeSubpath();
  p.setBrush(QColor(0xC9, 0xD8, 0xE0));
  p.drawPath(fold);

  // Rows of digest text.
  p.setBrush(QColor(0x6E, 0x8C, 0x9C));
  const int widths[] = {96, 72, 96, 56};
  for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(78, 96 + i * 26, widths[i], 12), 6, 6);

  p.setBrush(QColor(0x2E, 0xB8, 0x5C));
  p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 10));
  p.drawEllipse(QPointF(184, 184), 52, 52);
  QPainterPath check;
  check.moveTo(158, 186);
  check.lineTo(178, 206);
  check.lineTo(212, 164);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(check);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SIZE OUT.png\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  int size = std::atoi(argv[1]);
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.scale(size / 256.0, size / 256.0);
    Draw(p);
  }
  return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
