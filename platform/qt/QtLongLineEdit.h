// The edit box's widget: a QLineEdit that holds a text of any length but lays out only a
// window of it. QLineEdit lays out and shapes its whole text on every change, and keeps the
// glyphs of all of it: a pasted string of ten million characters took seconds an event and
// a gigabyte. Up to kShownWhole characters the box is a plain QLineEdit; past that it shows
// kWindow characters around the caret, moves the window as the caret nears its edges, and
// takes select-all, copy, cut, paste and deletion over the whole text itself.
#pragma once

#include <QLineEdit>
#include <QString>

namespace platform {

class LongLineEdit : public QLineEdit {
 public:
  static constexpr int kShownWhole = 65536;
  static constexpr int kWindow = 4096;

  LongLineEdit();
  // The whole text; the caret goes to its end, as QLineEdit::setText puts it.
  void SetWhole(const QString& text);
  const QString& Whole() const { return whole_; }
  // Whether only a window of the text is shown.
  bool Windowed() const { return whole_.size() > kShownWhole; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnShownChanged(const QString& shown);
  void OnCaretMoved(int caret);
  // Shows the window around the caret at position caret of the whole text.
  void ShowAround(int caret);
  // The text from the clipboard (mode) in place of the selection, or at the caret.
  void Insert(const QString& text);
  void SelectWhole();
  void CopyWhole(bool cut);
  void DeleteSelection();

  QString whole_;
  int offset_ = 0;      // where the shown window starts in whole_
  int shown_size_ = 0;  // its length, as last shown
  bool showing_ = false;
  bool all_selected_ = false;  // the whole text is selected, beyond the window too
};

}  // namespace platform
