#include "platform/win32/Win32MemoLines.h"

#include <algorithm>

#include "platform/Clipbrd.h"
#include "platform/SafeCall.h"
#include "platform/SysUtils.h"

namespace platform::win32 {
namespace {

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A character that belongs with the one before it: a pair's second half, a mark, a joiner's
// neighbour. A piece never starts with one.
bool JoinsPrevious(const std::wstring& line, std::size_t at) {
  if (at == 0 || at >= line.size()) return false;
  const wchar_t c = line[at];
  if (IsLowSurrogate(c) || c == 0x200D || line[at - 1] == 0x200D) return true;
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE3, &c, 1, &type) && (type & C3_NONSPACING);
}

// Moves a cut back to where a character starts (never to from itself).
std::size_t CutBefore(const std::wstring& line, std::size_t from, std::size_t cut) {
  while (cut > from + 1 && JoinsPrevious(line, cut)) --cut;
  return cut;
}

std::wstring Note(std::size_t left_out) {
  return Utf8ToWide("……（此处略去 " + std::to_string(left_out) + " 个字符，复制此行可得全文）……");
}

// The box's row: its width in its font, less one widest character, as the box measures with
// its own shaping and may give a character a little more.
class RowMeasure {
 public:
  explicit RowMeasure(HWND box) : box_(box), dc_(GetDC(box)) {
    old_ = SelectObject(dc_, FontOf(box) ? FontOf(box) : GetStockObject(SYSTEM_FONT));
    RECT rect{};
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    // A box not laid out yet still gets rows of a few dozen characters, not of one.
    width_ = std::max<int>(static_cast<int>(metrics.tmAveCharWidth) * 40,
                           rect.right - rect.left - metrics.tmMaxCharWidth);
  }
  ~RowMeasure() {
    SelectObject(dc_, old_);
    ReleaseDC(box_, dc_);
  }
  RowMeasure(const RowMeasure&) = delete;
  RowMeasure& operator=(const RowMeasure&) = delete;

  std::size_t Fit(const wchar_t* text, std::size_t n) const {
    // A row holds far fewer than this: only so much is measured.
    const int count = static_cast<int>(std::min<std::size_t>(n, 2048));
    int fit = 0;
    SIZE size{};
    if (!GetTextExtentExPointW(dc_, text, count, width_, &fit, nullptr, &size)) fit = 1;
    return static_cast<std::size_t>(std::max(fit, 1));
  }

 private:
  HWND box_;
  HDC dc_;
  HGDIOBJ old_;
  int width_;
};

}  // namespace

std::size_t ShownLine::LineAt(std::size_t shown, bool end) const {
  if (pieces.empty() || shown >= text.size()) return line_size;
  auto it = std::upper_bound(pieces.begin(), pieces.end(), shown,
                             [](std::size_t at, const Piece& p) { return at < p.shown_at; });
  if (it == pieces.begin()) return 0;
  const Piece& p = *std::prev(it);
  if (shown >= p.shown_at + p.shown_size) return p.line_at + p.line_size;  // in a soft break
  if (p.shown_size != p.line_size) return end ? p.line_at + p.line_size : p.line_at;
  return p.line_at + (shown - p.shown_at);
}

std::size_t ShownLine::ShownAt(std::size_t line_pos, bool end) const {
  if (pieces.empty() || line_pos >= line_size) return text.size();
  auto it = std::upper_bound(pieces.begin(), pieces.end(), line_pos,
                             [](std::size_t at, const Piece& p) { return at < p.line_at; });
  const Piece& p = *std::prev(it);
  if (p.shown_size != p.line_size) return end ? p.shown_at + p.shown_size : p.shown_at;
  return p.shown_at + (line_pos - p.line_at);
}

ShownLine ShowLine(const std::wstring& line, const RowFit& fits) {
  ShownLine out;
  out.line_size = line.size();
  auto add_piece = [&out](std::size_t line_at, std::size_t line_size, const std::wstring& shown) {
    if (!out.pieces.empty()) out.text += kSoftBreak;
    out.pieces.push_back({out.text.size(), shown.size(), line_at, line_size});
    out.text += shown;
  };
  auto add_rows = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to;) {
      std::size_t n = std::min(fits(line.data() + at, to - at), to - at);
      n = CutBefore(line, at, at + std::max<std::size_t>(n, 1)) - at;
      add_piece(at, n, line.substr(at, n));
      at += n;
    }
  };
  if (line.size() <= kPiecesFrom) {
    if (!line.empty()) add_piece(0, line.size(), line);
    return out;
  }
  if (line.size() <= kShownWhole) {
    add_rows(0, line.size());
    return out;
  }
  const std::size_t head = CutBefore(line, 0, kShownPart);
  const std::size_t tail = CutBefore(line, head, line.size() - kShownPart);
  add_rows(0, head);
  add_piece(head, tail - head, Note(tail - head));
  add_rows(tail, line.size());
  return out;
}

std::vector<ShownLine> ReadShownLines(const std::wstring& box_text) {
  std::vector<ShownLine> lines;
  ShownLine line;
  std::size_t piece_start = 0;
  auto end_piece = [&](std::size_t end) {
    const std::size_t n = end - piece_start;
    if (!line.pieces.empty()) line.text += kSoftBreak;
    line.pieces.push_back({line.text.size(), n, line.line_size, n});
    line.text.append(box_text, piece_start, n);
    line.line_size += n;
  };
  for (std::size_t at = 0; at < box_text.size();) {
    if (box_text.compare(at, kSoftBreakSize, kSoftBreak) == 0) {
      end_piece(at);
      at += kSoftBreakSize;
      piece_start = at;
    } else if (box_text.compare(at, 2, L"\r\n") == 0) {
      end_piece(at);
      lines.push_back(std::move(line));
      line = ShownLine();
      at += 2;
      piece_start = at;
    } else {
      ++at;
    }
  }
  if (piece_start < box_text.size()) {
    end_piece(box_text.size());
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace platform::win32

using platform::win32::ShownLine;
using platform::win32::ToNarrow;
using platform::win32::ToWide;

void TMemo::MemoLines::Add(const AnsiString& s) {
  memo_->RunOnUiThread([this, s] { Append(s); });
}

AnsiString TMemo::MemoLines::Strings(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return AnsiString();
  return lines_[static_cast<std::size_t>(index)].bytes;
}

TMemo::MemoLines::MemoLines(TMemo* memo) : memo_(memo) {}

int TMemo::MemoLines::Count() const { return static_cast<int>(lines_.size()); }

AnsiString TMemo::MemoLines::Text() const {
  AnsiString text;
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.bytes.size() + 2;
  text.reserve(size);
  for (const Line& line : lines_) text += line.bytes + "\r\n";
  return text;
}

void TMemo::MemoLines::Clear() {
  lines_.clear();
  writing_ = true;
  SetWindowTextW(memo_->Widget(), L"");
  writing_ = false;
}

// The line goes in at the end with its line break; the caret follows it, so the list scrolls
// to the newest line and drops the user's selection.
void TMemo::MemoLines::Append(const AnsiString& s) {
  HWND edit = memo_->Widget();
  ShownLine shown;
  {
    platform::win32::RowMeasure row(edit);
    shown = platform::win32::ShowLine(
        ToWide(s), [&row](const wchar_t* text, std::size_t n) { return row.Fit(text, n); });
  }
  const std::wstring text = shown.text + L"\r\n";
  lines_.push_back({s, std::move(shown)});
  writing_ = true;
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  writing_ = false;
}

AnsiString TMemo::MemoLines::Part(const Line& line, std::size_t from, std::size_t to) {
  if (from == 0 && to >= line.shown.line_size) return line.bytes;
  if (to <= from) return AnsiString();
  return ToNarrow(ToWide(line.bytes).substr(from, to - from));
}

AnsiString TMemo::MemoLines::Between(std::size_t from, std::size_t to,
                                     const char* line_break) const {
  AnsiString out;
  std::size_t at = 0;  // where the line starts in the box
  for (const Line& line : lines_) {
    const std::size_t shown = line.shown.text.size();
    const std::size_t box_size = shown + 2;
    if (at >= to) break;
    if (from < at + box_size) {
      const std::size_t a = std::max(from, at) - at;
      const std::size_t b = std::min(to, at + box_size) - at;
      if (a < shown) {
        out += Part(line, line.shown.LineAt(a, false), line.shown.LineAt(std::min(b, shown), true));
      }
      if (b > shown) out += line_break;
    }
    at += box_size;
  }
  return out;
}

std::size_t TMemo::MemoLines::BoxPosition(std::size_t joined, bool end) const {
  std::size_t box = 0, text = 0;
  for (const Line& line : lines_) {
    if (joined <= text + line.shown.line_size) {
      return box + line.shown.ShownAt(joined - text, end);
    }
    text += line.shown.line_size + 1;
    box += line.shown.text.size() + 2;
    if (joined < text) return box - 2;  // the line break
  }
  return box;
}

void TMemo::MemoLines::Reread() {
  if (writing_) return;
  std::vector<ShownLine> shown =
      platform::win32::ReadShownLines(platform::win32::WindowTextOf(memo_->Widget()));
  std::vector<Line> lines;
  lines.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // A line the box still shows as it was added keeps its bytes (and its middle).
    if (i < lines_.size() && lines_[i].shown.text == shown[i].text) {
      lines.push_back(std::move(lines_[i]));
      continue;
    }
    std::wstring joined;
    for (const ShownLine::Piece& p : shown[i].pieces)
      joined.append(shown[i].text, p.shown_at, p.shown_size);
    lines.push_back({ToNarrow(joined), std::move(shown[i])});
  }
  lines_ = std::move(lines);
}

// ---- The memo's readers

// The system's multi-line edit box starts a line at CR LF only; a lone LF or CR would show as
// a break all the same on some systems, so both count.
bool TMemo::BreaksLineAt(char32_t code) { return code == U'\n' || code == U'\r'; }

namespace {
std::pair<std::size_t, std::size_t> SelectionOf(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}
}  // namespace

AnsiString TMemo::SelText() const {
  const auto [start, end] = SelectionOf(Widget());
  if (end <= start) return AnsiString();
  return lines_->Between(start, end, "\n");
}

void TMemo::SetSelection(int start, int length) {
  const auto from = static_cast<std::size_t>(std::max(start, 0));
  const auto to = from + static_cast<std::size_t>(std::max(length, 0));
  SendMessageW(Widget(), EM_SETSEL, static_cast<WPARAM>(lines_->BoxPosition(from, false)),
               static_cast<LPARAM>(lines_->BoxPosition(to, true)));
}

void TMemo::SelectAll() { SendMessageW(Widget(), EM_SETSEL, 0, -1); }

namespace platform::win32 {

// Ctrl+C, Ctrl+Insert and the box's own menu copy the lines as they were added, with the
// system's line breaks; the box would copy its soft breaks and the note.
void HookMemoReaders(TMemo* memo,
                     std::function<AnsiString(std::size_t, std::size_t, const char*)> copied,
                     std::function<void()> reread) {
  WindowData* data = DataOf(memo->Widget());
  data->on_message = [memo, copied, reread](UINT message, WPARAM wparam, LPARAM lparam,
                                            LRESULT& result) {
    // The box's own edits, when it is not read-only: the lines it then shows.
    const bool edits =
        message == WM_CHAR || message == WM_PASTE || message == WM_CLEAR || message == WM_UNDO ||
        message == EM_UNDO || message == WM_IME_CHAR ||
        (message == WM_KEYDOWN && wparam == VK_DELETE && !(GetKeyState(VK_SHIFT) & 0x8000));
    if (edits && !memo->ReadOnly()) {
      result = CallWindowProcW(DataOf(memo->Widget())->original, memo->Widget(), message, wparam,
                               lparam);
      reread();
      return true;
    }
    const bool copy = message == WM_COPY ||
                      (message == WM_KEYDOWN && wparam == VK_INSERT &&
                       (GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000));
    const bool cut = message == WM_CUT || (message == WM_KEYDOWN && wparam == VK_DELETE &&
                                           (GetKeyState(VK_SHIFT) & 0x8000));
    if (!copy && !(cut && memo->ReadOnly())) return false;
    const auto [start, end] = SelectionOf(memo->Widget());
    if (end > start) {
      SafeCall(
          [&, start = start, end = end] { Clipboard()->SetAsText(copied(start, end, "\r\n")); });
    }
    result = 0;
    return true;
  };
}

}  // namespace platform::win32
