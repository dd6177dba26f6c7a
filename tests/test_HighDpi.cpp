// The two windows at scale factors 1 and 2 (QT_SCALE_FACTOR; Qt reads it once, so each
// scale runs in a fresh process): every control keeps its layout's place, no caption is cut
// by its box, no two controls overlap, and text is drawn at device pixels, not enlarged.
// Screenshots of both windows at each scale go to the working folder (the build tree under
// CTest) as highdpi-<window>-x<scale>.png.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/QtText.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::ProgramWindows;
using testing_support::S;
using testing_support::WaitUntil;

struct Scale {
  const char* label;
  const char* factor;
};

void PrintTo(const Scale& s, std::ostream* os) { *os << s.label; }

class HighDpi : public ::testing::TestWithParam<Scale> {};

TEST_P(HighDpi, WindowsKeepTheirLayoutAndCrispUncutText) {
  testing_support::ChildRun run = testing_support::RunTestInFreshProcess(
      "HighDpiAtOneScale.DISABLED_LayoutCaptionsAndScreenshots", -1,
      {{"QT_SCALE_FACTOR", GetParam().factor}, {"QM_EXPECTED_SCALE", GetParam().factor}});
  EXPECT_TRUE(run.passed) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Scales, HighDpi, ::testing::Values(Scale{"One", "1"}, Scale{"Two", "2"}),
                         [](const ::testing::TestParamInfo<Scale>& param_info) {
                           return std::string(param_info.param.label);
                         });

// ---- In the fresh process

std::vector<TControl*> ControlsOf(TForm* form) {
  std::vector<TControl*> controls;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    if (auto* c = dynamic_cast<TControl*>(form->Components(i))) controls.push_back(c);
  }
  return controls;
}

// Where a control draws its caption, and the caption; an empty caption: none to check.
struct CaptionBox {
  QString text;
  QRect box;  // in the control's own coordinates
};

CaptionBox CaptionBoxOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return {label->text(), label->contentsRect()};
  if (auto* check = qobject_cast<QCheckBox*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(check);
    opt.text = check->text();
    return {check->text(),
            check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check)};
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    return {button->text(),
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button)};
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox opt;
    opt.initFrom(group);
    opt.text = group->title();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.lineWidth = 1;
    return {group->title(), group->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                           QStyle::SC_GroupBoxLabel, group)};
  }
  return {};
}

// How much darker than the background the image is, summed over its pixels.
double Ink(const QImage& image, QRgb background) {
  QImage gray = image.convertToFormat(QImage::Format_ARGB32);
  double ink = 0;
  int bg = qGray(background);
  for (int y = 0; y < gray.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(gray.constScanLine(y));
    for (int x = 0; x < gray.width(); ++x) ink += std::max(0, bg - qGray(row[x]));
  }
  return ink;
}

// The label's caption drawn with room all round, as the reference for how much ink it has.
QImage Uncut(const QLabel* label, qreal dpr) {
  QFontMetrics fm(label->font());
  QSize size(fm.horizontalAdvance(label->text()) + 40, fm.height() + 40);
  QImage image(size * dpr, QImage::Format_ARGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(label->palette().color(QPalette::Window));
  QPainter p(&image);
  p.setFont(label->font());
  p.setPen(label->palette().color(QPalette::WindowText));
  p.drawText(20, 20 + fm.ascent(), label->text());
  p.end();
  return image;
}

// Of the 2x2 device-pixel blocks that hold ink, the share that is not one flat colour: text
// enlarged from single pixels has none.
double ShareOfDetailedBlocks(const QImage& image, QRgb background) {
  int inked = 0, detailed = 0;
  int bg = qGray(background);
  for (int y = 0; y + 1 < image.height(); y += 2) {
    for (int x = 0; x + 1 < image.width(); x += 2) {
      int g[4] = {qGray(image.pixel(x, y)), qGray(image.pixel(x + 1, y)),
                  qGray(image.pixel(x, y + 1)), qGray(image.pixel(x + 1, y + 1))};
      int lo = *std::min_element(g, g + 4), hi = *std::max_element(g, g + 4);
      if (bg - lo < 40) continue;
      ++inked;
      if (hi - lo > 30) ++detailed;
    }
  }
  return inked ? static_cast<double>(detailed) / inked : 0;
}

TEST(HighDpiAtOneScale, DISABLED_LayoutCaptionsAndScreenshots) {
  const char* expected = std::getenv("QM_EXPECTED_SCALE");
  ASSERT_NE(expected, nullptr);
  const qreal dpr = std::atof(expected);
  ProgramWindows windows;
  FormMD5Cmp->Show();
  ASSERT_TRUE(WaitUntil([] { return FormMain->Visible() && FormMD5Cmp->Visible(); }));
  testing_support::Pump(50);

  for (TForm* form : {static_cast<TForm*>(FormMain), static_cast<TForm*>(FormMD5Cmp)}) {
    SCOPED_TRACE(form->Name());
    QWidget* window = form->Widget();
    ASSERT_DOUBLE_EQ(window->devicePixelRatioF(), dpr) << "not running at the scale asked for";
    std::vector<TControl*> controls = ControlsOf(form);

    for (TControl* c : controls) {
      QWidget* w = c->Widget();
      QRect at = w->geometry();
      // The layout's place, in device-independent pixels; a label may only grow to its right.
      EXPECT_EQ(at.topLeft(), QPoint(c->Left(), c->Top())) << c->Name();
      EXPECT_EQ(at.height(), c->Height()) << c->Name();
      if (qobject_cast<QLabel*>(w)) {
        EXPECT_GE(at.width(), c->Width()) << c->Name();
      } else {
        EXPECT_EQ(at.width(), c->Width()) << c->Name();
      }
      EXPECT_TRUE(w->parentWidget()->rect().contains(at))
          << c->Name() << " (" << S(at) << ") sticks out of its parent";

      CaptionBox caption = CaptionBoxOf(w);
      if (caption.text.isEmpty()) continue;
      QFontMetrics fm(w->font());
      int advance = fm.horizontalAdvance(caption.text);
      EXPECT_LE(advance, caption.box.width())
          << c->Name() << ": \"" << caption.text.toStdString() << "\" is " << advance
          << " wide in a box of " << caption.box.width();
      // A label's line is centred on its box and may overhang it without ink: the labels'
      // ink is compared below instead.
      if (!qobject_cast<QLabel*>(w)) {
        EXPECT_LE(fm.tightBoundingRect(caption.text).height(), caption.box.height())
            << c->Name() << ": its caption is taller than its box";
      }
      EXPECT_TRUE(w->rect().contains(caption.box))
          << c->Name() << ": caption box " << S(caption.box);
      if (auto* group = qobject_cast<QGroupBox*>(w)) {
        // The title is set into the frame's top line, above what the box holds.
        for (TControl* inside : controls) {
          if (inside->Widget()->parentWidget() != group) continue;
          EXPECT_FALSE(caption.box.intersects(inside->Widget()->geometry()))
              << c->Name() << "'s title runs into " << inside->Name();
        }
      }
      if (auto* label = qobject_cast<QLabel*>(w)) {
        QRgb background = label->palette().color(QPalette::Window).rgb();
        double shown = Ink(label->grab().toImage(), background);
        double whole = Ink(Uncut(label, dpr), background);
        EXPECT_GE(shown, 0.99 * whole) << c->Name() << " shows only " << shown / whole
                                       << " of its caption's ink: cut by its box";
      }
    }

    for (TControl* a : controls) {
      for (TControl* b : controls) {
        if (a >= b || a->Parent() != b->Parent()) continue;
        EXPECT_FALSE(a->Widget()->geometry().intersects(b->Widget()->geometry()))
            << a->Name() << " (" << S(a->Widget()->geometry()) << ") overlaps " << b->Name() << " ("
            << S(b->Widget()->geometry()) << ")";
      }
    }

    QPixmap shot = window->grab();
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), dpr);
    EXPECT_EQ(shot.size(), window->size() * dpr) << "not drawn at device pixels";
    std::string file = "highdpi-" + form->Name() + "-x" + expected + ".png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file))) << "could not save " << file;
  }

  if (dpr >= 2) {
    // Chinese text drawn at device pixels, not a single-pixel rendering enlarged.
    QLabel* label = static_cast<QLabel*>(FormMain->lbl1->Widget());
    QImage image = label->grab().toImage();
    ASSERT_EQ(image.width(), label->width() * dpr);
    double share = ShareOfDetailedBlocks(image, label->palette().color(QPalette::Window).rgb());
    EXPECT_GT(share, 0.3) << "the text looks enlarged: " << share
                          << " of its 2x2 pixel blocks have detail";
    // The same text drawn at single pixels and enlarged, which the measure must tell apart.
    QImage single(label->size(), QImage::Format_ARGB32);
    single.setDevicePixelRatio(1);
    single.fill(label->palette().color(QPalette::Window));
    label->render(&single, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage enlarged =
        single.scaled(single.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_LT(ShareOfDetailedBlocks(enlarged, label->palette().color(QPalette::Window).rgb()),
              0.05);
  }
}

}  // namespace
