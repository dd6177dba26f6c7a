// Message boxes on Qt.
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/TextWrap.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtWindowSystem.h"

namespace platform {
namespace {

// The box's text broken into lines that fit the screen it shows on: Qt breaks a line only where
// the text has a break opportunity, so a long path alone would make the box wider than the
// screen, its button out of reach.
QString WrappedForScreen(const QString& text, const QWidget& box) {
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  const int screen_width = screen ? screen->availableGeometry().width() : 1024;
  // Room for the icon, the margins and the frame beside the text.
  const int max_width = std::max(200, screen_width * 3 / 4 - 120);
  const QFontMetrics metrics(box.font());
  const QList<uint> codes = text.toUcs4();
  std::u32string wrapped = WrapToWidth(
      std::u32string(codes.begin(), codes.end()), max_width, [&metrics](const std::u32string& run) {
        return metrics.horizontalAdvance(
            QString::fromUcs4(run.data(), static_cast<qsizetype>(run.size())));
      });
  return QString::fromUcs4(wrapped.data(), static_cast<qsizetype>(wrapped.size()));
}

}  // namespace

int ShowMessageBox(const MessageBoxRequest& request, TForm* main_form) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (request.flags & 0xF0) {
    case MB_ICONERROR:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONWARNING:
      icon = QMessageBox::Warning;
      break;
    case MB_ICONINFORMATION:
      icon = QMessageBox::Information;
      break;
    case MB_ICONQUESTION:
      icon = QMessageBox::Question;
      break;
    default:
      break;
  }
  QWidget* parent = QApplication::activeWindow();
  if (!parent && main_form) parent = main_form->Widget();
  QMessageBox box(icon, ToQString(request.caption), QString(), QMessageBox::Ok, parent);
  box.setText(WrappedForScreen(ToQString(request.text), box));
  // The text may be a dropped name or other outside text: never markup, never a link.
  box.setTextFormat(Qt::PlainText);
  FitTitle(box);
  box.exec();
  return IDOK;
}

}  // namespace platform
