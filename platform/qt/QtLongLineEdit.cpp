#include "platform/qt/QtLongLineEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace platform {
namespace {

// How near the window's edge the caret may come before the window moves with it.
constexpr int kEdge = LongLineEdit::kWindow / 8;

bool Edits(const QKeyEvent* e) {
  return !e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
         e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord);
}

}  // namespace

LongLineEdit::LongLineEdit() {
  // Qt's default cuts text at 32,767 characters, silently: a pasted string would be hashed cut.
  setMaxLength(std::numeric_limits<int>::max());
  connect(this, &QLineEdit::textChanged, this, [this](const QString& s) { OnShownChanged(s); });
  connect(this, &QLineEdit::cursorPositionChanged, this,
          [this](int, int caret) { OnCaretMoved(caret); });
  connect(this, &QLineEdit::selectionChanged, this, [this] {
    if (!showing_) all_selected_ = false;
  });
}

void LongLineEdit::SetWhole(const QString& text) {
  whole_ = text;
  all_selected_ = false;
  ShowAround(static_cast<int>(whole_.size()));
}

// An edit inside the window (typing, Qt's own paste, undo): the window's part of the whole
// text is replaced by what it shows now.
void LongLineEdit::OnShownChanged(const QString& shown) {
  if (showing_) return;
  whole_.replace(offset_, shown_size_, shown);
  shown_size_ = static_cast<int>(shown.size());
  all_selected_ = false;
  if (Windowed() && shown_size_ > kShownWhole) {
    // A long text that reached the box past the windowing (a direct setText): shown again
    // once Qt has finished its change.
    QTimer::singleShot(0, this, [this] { ShowAround(offset_ + cursorPosition()); });
  }
}

void LongLineEdit::OnCaretMoved(int caret) {
  if (showing_ || !Windowed()) return;
  bool more_before = offset_ > 0;
  bool more_after = offset_ + shown_size_ < whole_.size();
  if ((more_before && caret < kEdge) || (more_after && caret > shown_size_ - kEdge)) {
    int at = offset_ + caret;
    QTimer::singleShot(0, this, [this, at] {
      if (Windowed()) ShowAround(at);
    });
  }
}

void LongLineEdit::ShowAround(int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(whole_.size()));
  int size = static_cast<int>(whole_.size());
  if (Windowed()) {
    offset_ = std::clamp(caret - kWindow / 2, 0, size - kWindow);
  } else {
    offset_ = 0;
  }
  QString shown = Windowed() ? whole_.mid(offset_, kWindow) : whole_;
  showing_ = true;
  shown_size_ = static_cast<int>(shown.size());
  setText(shown);
  setCursorPosition(caret - offset_);
  showing_ = false;
}

void LongLineEdit::Insert(const QString& text) {
  int at = offset_ + cursorPosition();
  if (all_selected_) {
    whole_ = text;
    at = static_cast<int>(text.size());
  } else if (hasSelectedText()) {
    int start = offset_ + selectionStart();
    whole_.replace(start, selectionLength(), text);
    at = start + static_cast<int>(text.size());
  } else {
    whole_.insert(at, text);
    at += static_cast<int>(text.size());
  }
  all_selected_ = false;
  ShowAround(at);
}

void LongLineEdit::SelectWhole() {
  selectAll();
  all_selected_ = true;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection()) clipboard->setText(whole_, QClipboard::Selection);
}

void LongLineEdit::CopyWhole(bool cut) {
  QGuiApplication::clipboard()->setText(whole_, QClipboard::Clipboard);
  if (cut && !isReadOnly()) SetWhole(QString());
}

void LongLineEdit::DeleteSelection() {
  if (!isReadOnly()) SetWhole(QString());
}

void LongLineEdit::keyPressEvent(QKeyEvent* e) {
  if (!Windowed() && !e->matches(QKeySequence::Paste)) return QLineEdit::keyPressEvent(e);
  if (e->matches(QKeySequence::Paste)) {
    QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!Windowed() && whole_.size() + text.size() <= kShownWhole) {
      return QLineEdit::keyPressEvent(e);
    }
    if (!isReadOnly()) Insert(text);
    return e->accept();
  }
  if (e->matches(QKeySequence::SelectAll)) return SelectWhole(), e->accept();
  if (all_selected_ && (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut))) {
    CopyWhole(e->matches(QKeySequence::Cut));
    return e->accept();
  }
  if (all_selected_ && Edits(e) && !isReadOnly()) {
    DeleteSelection();
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) return e->accept();
    return QLineEdit::keyPressEvent(e);
  }
  if (e->matches(QKeySequence::MoveToStartOfLine) ||
      e->matches(QKeySequence::MoveToStartOfDocument)) {
    ShowAround(0);
    return e->accept();
  }
  if (e->matches(QKeySequence::MoveToEndOfLine) || e->matches(QKeySequence::MoveToEndOfDocument)) {
    ShowAround(static_cast<int>(whole_.size()));
    return e->accept();
  }
  QLineEdit::keyPressEvent(e);
}

// The X selection's paste, with the middle button.
void LongLineEdit::mouseReleaseEvent(QMouseEvent* e) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (e->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
    QString text = clipboard->text(QClipboard::Selection);
    if (Windowed() || whole_.size() + text.size() > kShownWhole) {
      deselect();
      all_selected_ = false;
      setCursorPosition(cursorPositionAt(e->position().toPoint()));
      Insert(text);
      return e->accept();
    }
  }
  QLineEdit::mouseReleaseEvent(e);
}

// Qt's own menu, whose paste, copy, cut, deletion and select-all act on the whole text.
void LongLineEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  auto take_over = [menu](const char* name, auto act) {
    QAction* action = menu->findChild<QAction*>(QLatin1String(name));
    if (!action) return;
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, menu, act);
  };
  take_over("edit-paste", [this] {
    QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!Windowed() && whole_.size() + text.size() <= kShownWhole) return paste();
    Insert(text);
  });
  if (Windowed()) {
    take_over("select-all", [this] { SelectWhole(); });
    if (all_selected_) {
      take_over("edit-copy", [this] { CopyWhole(false); });
      take_over("edit-cut", [this] { CopyWhole(true); });
      take_over("edit-delete", [this] { DeleteSelection(); });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

}  // namespace platform
