// A one-line edit box that holds a long text. Wine's box shapes its whole text again at every
// change and every paint: a million characters took 54 s to set and 19 s a key. So past
// kShownWhole characters the box holds a window of kWindow characters around the caret and
// this keeps the whole text, which is the box's text to every reader and writer (WM_GETTEXT,
// WM_GETTEXTLENGTH, WM_SETTEXT: so Text(), SetText and the job that hashes it). The window
// moves with the caret before the box's next message is handled, so keys that arrive together
// act in order on the one text. A selection that reaches past the window (Ctrl+A, the box's
// select-all, Shift+Home, Shift+End) is the whole text's: copy, cut, paste, typing and deletion
// act on it; a paste goes into the whole text, and undo gives the whole text back as it was.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/Win32Windows.h"

namespace platform::win32 {

class LongEdit {
 public:
  static constexpr std::size_t kShownWhole = 2048;
  static constexpr std::size_t kWindow = 512;

  explicit LongEdit(HWND box) : box_(box) {}
  bool Windowed() const { return whole_.size() > kShownWhole; }
  const std::wstring& Whole() const { return whole_; }
  // Where the window starts in the whole text, and its length.
  std::size_t Offset() const { return offset_; }
  std::size_t ShownSize() const { return shown_size_; }

  // Every message of the box, in place of its class: true, with result.
  bool Handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

 private:
  // After a message the class may have edited the window with: its text taken into the whole.
  // (The class tells only the parent it was made with, which is not the box's parent.)
  void Changed();
  struct Range {
    std::size_t from = 0, to = 0;
  };
  LRESULT Raw(UINT message, WPARAM wparam, LPARAM lparam) const;
  std::wstring RawText() const;
  Range RawSelection() const;
  Range Selection() const;  // in the whole text
  void SetWhole(std::wstring text);
  // Shows the window around caret, the selection from anchor to caret (whole positions).
  void ShowAround(std::size_t caret, std::size_t anchor);
  void ShowAround(std::size_t caret) { ShowAround(caret, caret); }
  // What the class's own handling left: the window moved to the caret when it nears an edge.
  void Follow();
  void Replace(Range range, const std::wstring& text);
  void Undo();
  bool Paste();
  void Copy(Range range) const;
  bool ReadOnly() const;

  HWND box_;
  std::wstring whole_;
  std::size_t offset_ = 0, shown_size_ = 0;
  bool reshow_ = false;  // the window no longer fits the text: shown again after the message
  bool whole_selected_ = false;  // selection_ holds, past the window
  Range selection_;
  std::wstring undo_;  // the whole text before the last edit, while undo_valid_
  bool undo_valid_ = false;
  bool typing_ = false;  // edits of the class in a row share one undo
};

// Gives the edit box its long-text handling. REQUIRES: box is a control the backend made.
void AttachLongEdit(HWND box);

}  // namespace platform::win32
