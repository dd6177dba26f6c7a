// The edit box's widget: a QLineEdit that holds a text of any length but lays out only a
// window of it. QLineEdit lays out and shapes its whole text on every change, and keeps the
// glyphs of all of it: a pasted string of ten million characters took seconds an event and
// a gigabyte. Up to kShownWhole characters the box shows its whole text; past that it shows
// kWindow characters around the caret and moves the window as the caret nears its edges.
//
// The box's text is whole_, always: what Qt shows is only a view of it. The caret is always in
// the view; a selection's anchor may lie beyond it (the view then shows the selection up to
// its edge). Every event is handled in full, the view moved or brought back whole before the
// next one, so keys that arrive together act each on the caret the one before left. What acts
// on a selection (select-all, copy, cut, paste, deletion, typing over it), undo and redo, and
// the keys that go to the text's ends act on the whole text here, not on the view.
#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <deque>

namespace platform {

class LongLineEdit : public QLineEdit {
 public:
  static constexpr int kShownWhole = 65536;
  static constexpr int kWindow = 4096;

  LongLineEdit();
  // The whole text; the caret goes to its end and the undo history is cleared, as
  // QLineEdit::setText does.
  void SetWhole(const QString& text);
  const QString& Whole() const { return whole_; }
  // Whether only a window of the text is shown.
  bool Windowed() const { return windowed_; }
  // The selected part of the whole text (empty when nothing is selected).
  QString WholeSelection() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Edit {
    int at;
    QString removed;
    QString inserted;
  };

  int Caret() const { return offset_ + cursorPosition(); }
  int Anchor() const;
  bool HasSelection() const { return Anchor() != Caret(); }
  // The selection reaches beyond the view.
  bool SelectionHidden() const { return hidden_anchor_ >= 0; }
  int SelectionStart() const;
  int SelectionEnd() const;

  // Qt changed the view (typing, its own editing, a direct setText): the whole text follows.
  void OnViewChanged(const QString& view);
  void OnViewSelectionChanged();
  // After an event, or after a change made outside one: the view moved to the caret, or
  // brought back whole, or made a window, as the text's length and the caret ask.
  void Settle();
  void SettleLater();
  // Shows the text around caret, with the selection from anchor to caret.
  void ShowAround(int caret, int anchor);

  void Record(int at, const QString& removed, const QString& inserted, bool typed);
  void Forget();
  // The selection replaced by text, as one step of the undo history.
  void ReplaceSelection(const QString& text);
  void RemoveSelection() { ReplaceSelection(QString()); }
  void Paste(bool from_selection);
  void CopySelection(bool cut);
  void SelectWhole(bool to_primary);
  void SelectionToPrimary();
  void Undo();
  void Redo();
  bool KeyAtTheEnds(QKeyEvent* event);
  void MoveBySelection(QKeyEvent* event);

  QString whole_;
  QString view_;    // what Qt shows: whole_.mid(offset_, view_.size())
  int offset_ = 0;  // where the view starts in whole_
  bool windowed_ = false;
  bool showing_ = false;  // the view is being set, its signals are this class's own
  int depth_ = 0;         // events being handled
  bool settle_queued_ = false;
  bool typing_key_ = false;      // a typed or deleting key is being handled by Qt
  int hidden_anchor_ = -1;       // the anchor, in whole_, when it lies beyond the view
  int pinned_view_anchor_ = -1;  // where the view shows that anchor (its edge)

  std::deque<Edit> undo_, redo_;
  bool open_typing_ = false;  // the last step of undo_ may take the next typed characters

  QElapsedTimer double_click_;
  QPoint double_click_at_;
};

}  // namespace platform
