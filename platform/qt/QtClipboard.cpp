#include <QClipboard>
#include <QGuiApplication>

#include "platform/Clipbrd.h"
#include "platform/qt/QtCharset.h"

namespace {
QClipboard* System() {
  QClipboard* clipboard = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard) throw EClipboardException("Cannot open clipboard");
  return clipboard;
}
}  // namespace

void TClipboard::SetAsText(const AnsiString& text) {
  QClipboard* clipboard = System();
  clipboard->clear(QClipboard::Clipboard);
  clipboard->setText(platform::ToQString(text), QClipboard::Clipboard);
}

AnsiString TClipboard::AsText() const {
  return platform::FromQString(System()->text(QClipboard::Clipboard));
}

void TClipboard::Clear() { System()->clear(QClipboard::Clipboard); }

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
