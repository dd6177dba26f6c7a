/*
 * Gives a one-line edit box a long text. Handle sees each of the box's messages before its class
 * does. It answers text reads and writes from whole_ and handles edits that reach past the shown
 * window itself; every other message goes through Raw to the class's own procedure. After the
 * class handles a message that may edit, Changed folds the window's text back into whole_, and
 * Follow re-centres the window through ShowAround when the caret nears an edge. The rule kept
 * throughout is that the box shows whole_ from offset_ for shown_size_ characters.
 */
#include "platform/win32/Win32LongEdit.h"

#include <algorithm>
#include <memory>

#include "platform/Clipbrd.h"
#include "platform/SafeCall.h"

namespace platform::win32 {
namespace {

// How near the window's edge the caret may come before the window moves with it.
constexpr std::size_t kEdge = LongEdit::kWindow / 8;

// The high bit of GetKeyState is set while the key is down, as of the message being handled.
bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }
// A trailing half of a UTF-16 pair: a cut just before it would split one character in two.
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Calls the class procedure saved in the window's data, so these calls never come back into
// Handle; if no procedure is saved, the default one is used.
LRESULT LongEdit::Raw(UINT message, WPARAM wparam, LPARAM lparam) const {
  WindowData* data = DataOf(box_);
  return data && data->original ? CallWindowProcW(data->original, box_, message, wparam, lparam)
                                : DefWindowProcW(box_, message, wparam, lparam);
}

// Gives only the window's text. The result is cut to the smaller of the two answers, so a text
// that shrank between the calls leaves no trailing zeros.
std::wstring LongEdit::RawText() const {
  const auto length = static_cast<std::size_t>(Raw(WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto got =
      static_cast<std::size_t>(Raw(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(std::min(got, length));
  return text;
}

LongEdit::Range LongEdit::RawSelection() const {
  DWORD from = 0, to = 0;
  Raw(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return {from, to};
}

// A remembered whole-text selection wins; otherwise the box's own selection is shifted by offset_.
LongEdit::Range LongEdit::Selection() const {
  if (whole_selected_) return selection_;
  const Range shown = RawSelection();
  return {offset_ + shown.from, offset_ + shown.to};
}

bool LongEdit::ReadOnly() const { return (GetWindowLongPtrW(box_, GWL_STYLE) & ES_READONLY) != 0; }

// A text set from outside is not an edit, so there is nothing to undo; the caret goes to the end.
void LongEdit::SetWhole(std::wstring text) {
  whole_ = std::move(text);
  whole_selected_ = false;
  undo_valid_ = false;
  typing_ = false;
  ShowAround(whole_.size());
}

void LongEdit::ShowAround(std::size_t caret, std::size_t anchor) {
  const std::size_t size = whole_.size();
  caret = std::min(caret, size);
  anchor = std::min(anchor, size);
  std::size_t from = 0, to = size;
  if (Windowed()) {
    // Windowed means size > 2048, so size - kWindow cannot wrap. With size 3000 and caret 2900,
    // from = min(2644, 2488) = 2488 and to = 3000; with caret 100, the window is 0 to 512.
    from = std::min(caret > kWindow / 2 ? caret - kWindow / 2 : 0, size - kWindow);
    to = from + kWindow;
    // Never half a pair at either end.
    if (from > 0 && IsLowSurrogate(whole_[from])) --from;
    if (to < size && IsLowSurrogate(whole_[to])) ++to;
  }
  offset_ = from;
  shown_size_ = to - from;
  reshow_ = false;
  typing_ = false;
  const std::wstring shown = whole_.substr(from, to - from);
  // Clamps a whole-text position into the window and makes it relative, so a caret outside the
  // window lands at the window's nearer end.
  auto in_window = [&](std::size_t at) { return std::clamp(at, from, to) - from; };
  Raw(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  Raw(EM_SETSEL, in_window(anchor), static_cast<LPARAM>(in_window(caret)));
  Raw(EM_SCROLLCARET, 0, 0);
}

void LongEdit::Changed() {
  const std::wstring shown = RawText();
  // An unchanged window is not an edit; returning here keeps the typing run and the undo as they
  // are.
  if (shown.size() == shown_size_ && whole_.compare(offset_, shown_size_, shown) == 0) return;
  const bool was_windowed = Windowed();
  // While the class holds the whole text its own undo is the right one; past that, this one.
  if (was_windowed && !typing_) {
    undo_ = whole_;
    undo_valid_ = true;
  } else if (!was_windowed) {
    undo_valid_ = false;
  }
  typing_ = true;
  whole_.replace(offset_, shown_size_, shown);
  shown_size_ = shown.size();
  whole_selected_ = false;
  // For example, pasting 600 characters into a 512-character window leaves 1112 shown, which is
  // more than 2 * kWindow, so the window is rebuilt after the message.
  if (Windowed() != was_windowed || (Windowed() && shown_size_ > 2 * kWindow)) reshow_ = true;
}

void LongEdit::Follow() {
  if (reshow_) {
    ShowAround(offset_ + RawSelection().to);
    return;
  }
  // While the mouse is captured (a drag-select), resetting the text would break the drag;
  // WM_LBUTTONUP calls Follow afterwards.
  if (!Windowed() || GetCapture() == box_) return;
  const Range shown = RawSelection();
  const bool more_before = offset_ > 0;
  const bool more_after = offset_ + shown_size_ < whole_.size();
  // kEdge is 64, so the window moves once the selection comes within 64 characters of an end that
  // has more text beyond it.
  if (more_before && shown.from < kEdge) {
    ShowAround(offset_ + shown.from, offset_ + shown.to);
  } else if (more_after && shown.to + kEdge > shown_size_) {
    ShowAround(offset_ + shown.to, offset_ + shown.from);
  }
}

void LongEdit::Replace(Range range, const std::wstring& text) {
  // Every replace made here is its own undo step.
  undo_ = whole_;
  undo_valid_ = true;
  whole_.replace(range.from, range.to - range.from, text);
  whole_selected_ = false;
  ShowAround(range.from + text.size());
}

void LongEdit::Undo() {
  // Swapping keeps the replaced text, so a second undo redoes the edit.
  std::swap(whole_, undo_);
  // The caret after what changed, as the class puts it.
  const auto first = static_cast<std::size_t>(
      std::mismatch(whole_.begin(), whole_.begin() + std::min(whole_.size(), undo_.size()),
                    undo_.begin())
          .first -
      whole_.begin());
  whole_selected_ = false;
  // Example: undoing back to "abXYc" from "abc" gives first = 2 and growth 2, which puts the caret
  // at 4, just after "XY".
  ShowAround(first + (whole_.size() > undo_.size() ? whole_.size() - undo_.size() : 0));
}

void LongEdit::Copy(Range range) const {
  // An empty or reversed range copies nothing.
  if (range.to <= range.from) return;
  SafeCall(
      [&] { Clipboard()->SetAsText(ToNarrow(whole_.substr(range.from, range.to - range.from))); });
}

// A paste that makes or keeps the text long goes into the whole text; a short one is the
// class's. As the class does, a one-line box takes the clipboard's text up to its first line
// break.
bool LongEdit::Paste() {
  // Returning false leaves the paste to the class.
  if (ReadOnly()) return false;
  std::wstring text;
  SafeCall([&] { text = ToWide(Clipboard()->AsText()); });
  const std::size_t line_end = text.find(L'\n');
  if (line_end != std::wstring::npos) {
    text.resize(line_end > 0 && text[line_end - 1] == L'\r' ? line_end - 1 : line_end);
  }
  const Range range = Selection();
  // Example: a 2000-character text with an empty selection and 100 characters pasted gives 2100,
  // which is over kShownWhole, so the paste goes into whole_.
  if (!Windowed() && whole_.size() - (range.to - range.from) + text.size() <= kShownWhole)
    return false;
  Replace(range, text);
  return true;
}

// Every path returns true. Each break falls through to the class procedure at the end.
bool LongEdit::Handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_SETTEXT:
      SetWhole(lparam ? std::wstring(reinterpret_cast<const wchar_t*>(lparam)) : std::wstring());
      result = TRUE;
      return true;
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT:
      // A short text is the class's own, whatever message last changed it.
      if (!Windowed()) {
        // A short text may have grown past kShownWhole through the class; Changed takes it in
        // first, and a text now long is answered from whole_.
        Changed();
        if (!Windowed()) break;
      }
      if (message == WM_GETTEXTLENGTH) {
        result = static_cast<LRESULT>(whole_.size());
        return true;
      }
      {
        // With a zero-size buffer nothing is written and the result is 0; otherwise the copy is
        // capped at the buffer size less one, which leaves room for the terminator.
        if (wparam == 0 || !lparam) return true;
        const std::size_t n = std::min<std::size_t>(wparam - 1, whole_.size());
        auto* out = reinterpret_cast<wchar_t*>(lparam);
        std::copy(whole_.begin(), whole_.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = L'\0';
        result = static_cast<LRESULT>(n);
        return true;
      }
    case WM_PASTE:
      if (Paste()) return true;
      break;
    case WM_COPY:
    case WM_CUT:
      if (!whole_selected_) break;
      Copy(selection_);
      if (message == WM_CUT && !ReadOnly()) Replace(selection_, std::wstring());
      return true;
    case WM_CLEAR:
      if (!whole_selected_ || ReadOnly()) break;
      Replace(selection_, std::wstring());
      return true;
    case WM_UNDO:
    case EM_UNDO:
      if (!undo_valid_ || ReadOnly()) break;
      Undo();
      result = TRUE;
      return true;
    case EM_CANUNDO:
      if (!undo_valid_) break;
      result = TRUE;
      return true;
    case EM_SETSEL:
      result = Raw(message, wparam, lparam);
      // The box's own select-all (its menu) selects the whole text.
      whole_selected_ = Windowed() && wparam == 0 && static_cast<int>(lparam) == -1;
      if (whole_selected_) selection_ = {0, whole_.size()};
      if (!whole_selected_) Follow();
      return true;
    case WM_KEYDOWN: {
      const bool shift = Down(VK_SHIFT), control = Down(VK_CONTROL);
      // The class selects only the window's text, while the whole text is remembered as the
      // selection.
      if (Windowed() && control && wparam == 'A') {
        result = Raw(message, wparam, lparam);
        whole_selected_ = true;
        selection_ = {0, whole_.size()};
        return true;
      }
      if (Windowed() && (wparam == VK_HOME || wparam == VK_END)) {
        const Range was = Selection();
        const std::size_t to = wparam == VK_HOME ? 0 : whole_.size();
        // Shift extends from the end the caret is not at.
        const std::size_t anchor = !shift ? to : wparam == VK_HOME ? was.to : was.from;
        ShowAround(to, anchor);
        whole_selected_ = shift;
        selection_ = {std::min(anchor, to), std::max(anchor, to)};
        return true;
      }
      // Shift+Insert pastes, Ctrl+Insert copies, and Shift+Delete cuts, matching the box's own
      // keys.
      if (wparam == VK_INSERT && shift && !control && Paste()) return true;
      if (whole_selected_ && wparam == VK_INSERT && control && !shift) {
        Copy(selection_);
        return true;
      }
      if (whole_selected_ && wparam == VK_DELETE && !ReadOnly()) {
        if (shift) Copy(selection_);
        Replace(selection_, std::wstring());
        return true;
      }
      switch (wparam) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
          whole_selected_ = false;
          typing_ = false;
          break;
        default:
          break;
      }
      break;
    }
    case WM_CHAR:
      if (whole_selected_ && !ReadOnly() &&
          ((wparam >= 0x20 && wparam != 0x7F) || wparam == VK_BACK)) {
        Replace(selection_,
                wparam == VK_BACK ? std::wstring() : std::wstring(1, static_cast<wchar_t>(wparam)));
        return true;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      whole_selected_ = false;
      typing_ = false;
      break;
    default:
      break;
  }
  // Messages that may edit are folded back and followed; a mouse-up only moves the window.
  result = Raw(message, wparam, lparam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      Changed();
      Follow();
      break;
    case WM_LBUTTONUP:
      Follow();
      break;
    default:
      break;
  }
  return true;
}

void AttachLongEdit(HWND box) {
  WindowData* data = DataOf(box);
  if (!data) return;
  // The shared_ptr held in the window's data keeps the object alive; the callback keeps only a raw
  // pointer to it.
  auto edit = std::make_shared<LongEdit>(box);
  data->long_edit = edit;
  LongEdit* e = edit.get();
  data->on_message = [e](UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    return e->Handle(message, wparam, lparam, result);
  };
}

}  // namespace platform::win32
