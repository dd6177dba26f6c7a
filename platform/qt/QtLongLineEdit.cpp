#include "platform/qt/QtLongLineEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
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

int Size(const QString& s) { return static_cast<int>(s.size()); }

// A key that QLineEdit answers by inserting its text (as its own test for input does).
bool Types(const QKeyEvent* e) {
  const QString t = e->text();
  if (t.isEmpty()) return false;
  const QChar c = t.at(0);
  if (c.category() == QChar::Other_Format) return true;
  if (e->modifiers() == Qt::ControlModifier ||
      e->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
    return false;
  }
  return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
         (c.isHighSurrogate() && t.size() > 1 && t.at(1).isLowSurrogate());
}

// A key that deletes the selection and nothing else when there is one.
bool Deletes(const QKeyEvent* e) {
  return e->key() == Qt::Key_Backspace || e->matches(QKeySequence::Delete) ||
         e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord);
}

}  // namespace

LongLineEdit::LongLineEdit() {
  // Qt's default cuts text at 32,767 characters, silently: a pasted string would be hashed cut.
  setMaxLength(std::numeric_limits<int>::max());
  connect(this, &QLineEdit::textChanged, this, [this](const QString& s) { OnViewChanged(s); });
  connect(this, &QLineEdit::cursorPositionChanged, this, [this] { OnViewSelectionChanged(); });
  connect(this, &QLineEdit::selectionChanged, this, [this] { OnViewSelectionChanged(); });
}

void LongLineEdit::SetWhole(const QString& text) {
  whole_ = text;
  undo_.clear();
  redo_.clear();
  open_typing_ = false;
  ShowAround(Size(whole_), Size(whole_));
}

int LongLineEdit::Anchor() const {
  if (hidden_anchor_ >= 0) return hidden_anchor_;
  if (!hasSelectedText()) return Caret();
  const int start = selectionStart();
  const int end = selectionEnd();
  return offset_ + (cursorPosition() == start ? end : start);
}

int LongLineEdit::SelectionStart() const { return std::min(Anchor(), Caret()); }
int LongLineEdit::SelectionEnd() const { return std::max(Anchor(), Caret()); }

QString LongLineEdit::WholeSelection() const {
  return whole_.mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

void LongLineEdit::OnViewChanged(const QString& view) {
  if (showing_) return;
  // The one changed run: what is the same at both ends is kept.
  const int old_size = Size(view_), new_size = Size(view);
  const int most = std::min(old_size, new_size);
  int prefix = 0;
  while (prefix < most && view_.at(prefix) == view.at(prefix)) prefix++;
  int suffix = 0;
  while (suffix < most - prefix &&
         view_.at(old_size - 1 - suffix) == view.at(new_size - 1 - suffix))
    suffix++;
  const QString removed = view_.mid(prefix, old_size - prefix - suffix);
  const QString inserted = view.mid(prefix, new_size - prefix - suffix);
  const int at = offset_ + prefix;
  whole_.replace(at, Size(removed), inserted);
  view_ = view;
  hidden_anchor_ = -1;
  Record(at, removed, inserted, typing_key_);
  SettleLater();
}

void LongLineEdit::OnViewSelectionChanged() {
  if (showing_) return;
  if (!typing_key_) open_typing_ = false;
  // A selection Qt made afresh, or none: the anchor beyond the view is given up.
  if (hidden_anchor_ >= 0) {
    int view_anchor = -1;
    if (hasSelectedText()) {
      view_anchor = cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
    }
    if (view_anchor != pinned_view_anchor_) hidden_anchor_ = -1;
  }
  SettleLater();
}

void LongLineEdit::SettleLater() {
  // Inside an event the event's end settles; a change from outside one (a menu's action, a
  // direct setText) is settled once Qt has finished it.
  if (depth_ > 0 || settle_queued_) return;
  settle_queued_ = true;
  QTimer::singleShot(0, this, [this] {
    settle_queued_ = false;
    Settle();
  });
}

void LongLineEdit::Settle() {
  if (showing_) return;
  const bool windowed = Size(whole_) > kShownWhole;
  // Entered, left, or grown past twice its size by typing at the text's end.
  if (windowed != windowed_ || (windowed_ && Size(view_) > 2 * kWindow)) {
    return ShowAround(Caret(), Anchor());
  }
  if (!windowed_) return;
  const int caret = cursorPosition();
  const bool more_before = offset_ > 0;
  const bool more_after = offset_ + Size(view_) < Size(whole_);
  if ((more_before && caret < kEdge) || (more_after && caret > Size(view_) - kEdge)) {
    ShowAround(Caret(), Anchor());
  }
}

void LongLineEdit::ShowAround(int caret, int anchor) {
  const int size = Size(whole_);
  caret = std::clamp(caret, 0, size);
  anchor = std::clamp(anchor, 0, size);
  windowed_ = size > kShownWhole;
  offset_ = windowed_ ? std::clamp(caret - kWindow / 2, 0, size - kWindow) : 0;
  view_ = windowed_ ? whole_.mid(offset_, kWindow) : whole_;
  const int view_caret = caret - offset_;
  const int view_anchor = std::clamp(anchor - offset_, 0, Size(view_));
  showing_ = true;
  if (text() != view_) setText(view_);
  if (anchor != caret && view_anchor != view_caret) {
    setSelection(view_anchor, view_caret - view_anchor);
  } else {
    setCursorPosition(view_caret);
  }
  showing_ = false;
  const bool beyond = anchor != caret && (anchor < offset_ || anchor > offset_ + Size(view_));
  hidden_anchor_ = beyond ? anchor : -1;
  pinned_view_anchor_ = beyond ? view_anchor : -1;
}

void LongLineEdit::Record(int at, const QString& removed, const QString& inserted, bool typed) {
  if (removed.isEmpty() && inserted.isEmpty()) return;
  redo_.clear();
  if (typed && open_typing_ && !undo_.empty()) {
    Edit& last = undo_.back();
    const bool inserting = removed.isEmpty() && last.removed.isEmpty();
    const bool deleting = inserted.isEmpty() && last.inserted.isEmpty();
    if (inserting && at == last.at + Size(last.inserted)) {
      last.inserted += inserted;
      return;
    }
    if (deleting && at + Size(removed) == last.at) {  // Backspace
      last.at = at;
      last.removed.prepend(removed);
      return;
    }
    if (deleting && at == last.at) {  // Delete
      last.removed += removed;
      return;
    }
  }
  undo_.push_back({at, removed, inserted});
  open_typing_ = typed;
  Forget();
}

// The history holds the texts it would bring back: past kHeld characters the oldest steps are
// forgotten (never the last), so that long texts pasted and deleted again and again do not
// hold ever more memory.
void LongLineEdit::Forget() {
  constexpr qsizetype kHeld = 32 * 1024 * 1024;
  auto held = [](const Edit& e) { return e.removed.size() + e.inserted.size(); };
  qsizetype total = 0;
  for (const Edit& e : undo_) total += held(e);
  while (undo_.size() > 1 && total > kHeld) {
    total -= held(undo_.front());
    undo_.pop_front();
  }
}

void LongLineEdit::ReplaceSelection(const QString& text) {
  const int start = SelectionStart();
  const int end = SelectionEnd();
  const QString removed = whole_.mid(start, end - start);
  whole_.replace(start, end - start, text);
  Record(start, removed, text, false);
  const int caret = start + Size(text);
  ShowAround(caret, caret);
}

void LongLineEdit::Paste(bool from_selection) {
  if (isReadOnly()) return;
  // Read once: an owner that never answers holds the window no longer than Qt's own paste.
  const QString text = QGuiApplication::clipboard()->text(from_selection ? QClipboard::Selection
                                                                         : QClipboard::Clipboard);
  if (!text.isEmpty() || HasSelection()) ReplaceSelection(text);
}

void LongLineEdit::CopySelection(bool cut) {
  if (cut && isReadOnly()) return;
  const QString text = WholeSelection();
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
  if (cut) RemoveSelection();
}

void LongLineEdit::SelectWhole(bool to_primary) {
  ShowAround(Size(whole_), 0);
  if (to_primary) SelectionToPrimary();
}

void LongLineEdit::SelectionToPrimary() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection() || !HasSelection()) return;
  clipboard->setText(WholeSelection(), QClipboard::Selection);
}

void LongLineEdit::Undo() {
  if (isReadOnly() || undo_.empty()) return;
  Edit edit = undo_.back();
  undo_.pop_back();
  whole_.replace(edit.at, Size(edit.inserted), edit.removed);
  const int caret = edit.at + Size(edit.removed);
  redo_.push_back(std::move(edit));
  open_typing_ = false;
  ShowAround(caret, caret);
}

void LongLineEdit::Redo() {
  if (isReadOnly() || redo_.empty()) return;
  Edit edit = redo_.back();
  redo_.pop_back();
  whole_.replace(edit.at, Size(edit.removed), edit.inserted);
  const int caret = edit.at + Size(edit.inserted);
  undo_.push_back(std::move(edit));
  open_typing_ = false;
  ShowAround(caret, caret);
}

bool LongLineEdit::event(QEvent* e) {
  if (e->type() == QEvent::InputMethod && SelectionHidden() && !isReadOnly() &&
      !static_cast<QInputMethodEvent*>(e)->commitString().isEmpty()) {
    RemoveSelection();
  }
  depth_++;
  const bool handled = QLineEdit::event(e);
  depth_--;
  if (depth_ == 0) Settle();
  return handled;
}

// Home and End (with Shift, and with Ctrl, the text being one line): to the whole text's ends.
bool LongLineEdit::KeyAtTheEnds(QKeyEvent* e) {
  using K = QKeySequence;
  const bool start = e->matches(K::MoveToStartOfLine) || e->matches(K::MoveToStartOfBlock) ||
                     e->matches(K::MoveToStartOfDocument);
  const bool end = e->matches(K::MoveToEndOfLine) || e->matches(K::MoveToEndOfBlock) ||
                   e->matches(K::MoveToEndOfDocument);
  const bool select_start = e->matches(K::SelectStartOfLine) || e->matches(K::SelectStartOfBlock) ||
                            e->matches(K::SelectStartOfDocument);
  const bool select_end = e->matches(K::SelectEndOfLine) || e->matches(K::SelectEndOfBlock) ||
                          e->matches(K::SelectEndOfDocument);
  if (!start && !end && !select_start && !select_end) return false;
  const int to = start || select_start ? 0 : Size(whole_);
  ShowAround(to, select_start || select_end ? Anchor() : to);
  if (select_start || select_end) SelectionToPrimary();
  return true;
}

// Left or Right over a selection that reaches beyond the view: where Qt puts the caret at the
// selection's end, that end is the whole selection's.
void LongLineEdit::MoveBySelection(QKeyEvent* e) {
  const int start = SelectionStart(), end = SelectionEnd();
  const int view_start = selectionStart(), view_end = selectionEnd();
  QLineEdit::keyPressEvent(e);
  if (hasSelectedText()) return;
  if (cursorPosition() == view_start && offset_ + view_start != start) ShowAround(start, start);
  if (cursorPosition() == view_end && offset_ + view_end != end) ShowAround(end, end);
}

void LongLineEdit::keyPressEvent(QKeyEvent* e) {
  using K = QKeySequence;
  const bool read_only = isReadOnly();
  if (e->matches(K::Paste)) {
    // Ctrl+Shift+Insert pastes the X selection, as QLineEdit's X11 keys do.
    const bool primary = e->key() == Qt::Key_Insert &&
                         e->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                         QGuiApplication::clipboard()->supportsSelection();
    Paste(primary);
    return e->accept();
  }
  if (e->matches(K::Undo)) return Undo(), e->accept();
  if (e->matches(K::Redo)) return Redo(), e->accept();
  if (e->matches(K::SelectAll)) return SelectWhole(true), e->accept();
  if (e->matches(K::Copy)) return CopySelection(false), e->accept();
  if (e->matches(K::Cut)) return CopySelection(true), e->accept();
  if (e->matches(K::DeleteEndOfLine) || e->matches(K::DeleteCompleteLine)) {
    if (!read_only) {
      const int from = e->matches(K::DeleteEndOfLine) ? Caret() : 0;
      ShowAround(Size(whole_), from);
      CopySelection(true);
    }
    return e->accept();
  }
  if (KeyAtTheEnds(e)) return e->accept();
  if (SelectionHidden()) {
    if (!read_only && Deletes(e)) return RemoveSelection(), e->accept();
    if (!read_only && Types(e)) RemoveSelection();
    if (e->matches(K::MoveToPreviousChar) || e->matches(K::MoveToNextChar)) {
      return MoveBySelection(e);
    }
  }
  typing_key_ = Types(e) || Deletes(e);
  QLineEdit::keyPressEvent(e);
  typing_key_ = false;
  // Qt has put its view of the selection on the X selection.
  if (SelectionHidden()) SelectionToPrimary();
}

void LongLineEdit::mousePressEvent(QMouseEvent* e) {
  const bool triple = e->button() == Qt::LeftButton && double_click_.isValid() &&
                      double_click_.elapsed() < QApplication::doubleClickInterval() &&
                      (e->position().toPoint() - double_click_at_).manhattanLength() <
                          QApplication::startDragDistance();
  double_click_.invalidate();
  QLineEdit::mousePressEvent(e);
  if (triple) SelectWhole(false);
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  QLineEdit::mouseDoubleClickEvent(e);
  if (e->button() == Qt::LeftButton) {
    double_click_.start();
    double_click_at_ = e->position().toPoint();
  }
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* e) {
  // The X selection's paste, with the middle button, at the caret its press put there.
  if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    if (!isReadOnly()) {
      ShowAround(Caret(), Caret());
      Paste(true);
    }
    return e->accept();
  }
  QLineEdit::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && SelectionHidden()) SelectionToPrimary();
}

void LongLineEdit::focusInEvent(QFocusEvent* e) {
  const bool had_selection = HasSelection();
  QLineEdit::focusInEvent(e);
  // Reached by Tab, QLineEdit selects all of what it shows.
  const Qt::FocusReason r = e->reason();
  if (!had_selection && windowed_ &&
      (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason)) {
    SelectWhole(false);
  }
}

// Qt's own menu, whose entries act on the whole text.
void LongLineEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  auto take_over = [menu](const char* name, bool enabled, auto act) {
    QAction* action = menu->findChild<QAction*>(QLatin1String(name));
    if (!action) return;
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, menu, act);
    action->setEnabled(enabled);
  };
  const bool editable = !isReadOnly();
  const bool selected = HasSelection();
  const bool all = SelectionStart() == 0 && SelectionEnd() == Size(whole_);
  take_over("edit-undo", editable && !undo_.empty(), [this] { Undo(); });
  take_over("edit-redo", editable && !redo_.empty(), [this] { Redo(); });
  take_over("edit-cut", editable && selected, [this] { CopySelection(true); });
  take_over("edit-copy", selected, [this] { CopySelection(false); });
  if (QAction* paste = menu->findChild<QAction*>(QLatin1String("edit-paste"))) {
    QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
    QObject::connect(paste, &QAction::triggered, menu, [this] { Paste(false); });
  }
  take_over("edit-delete", editable && selected, [this] { RemoveSelection(); });
  take_over("select-all", !whole_.isEmpty() && !all, [this] { SelectWhole(true); });
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

}  // namespace platform
