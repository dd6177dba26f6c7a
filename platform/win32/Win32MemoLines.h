// The memo's lines on the system's multi-line edit box.
//
// Wine's box lays out every row of its text again when the text changes, about a millisecond a
// row, and wraps a paragraph by shaping what is left of it again for every row it takes off:
// a line of 30,000 characters held the window for ten seconds, one of a million for good. So a
// line past kPiecesFrom characters goes in as pieces that each fit a row, joined by the system's
// soft break ("\r\r\n", the form EM_FMTLINES writes), which the box never has to wrap; and a line
// past kShownWhole characters shows its first and its last kShownPart characters with a note
// in Chinese of how many are left out between them. The lines as they were added stay here:
// every reader (Lines, SelText, 复制, Ctrl+C) is given them back whole, soft breaks joined and
// the middle put back, so a copy of a line is exactly what was hashed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/win32/Win32Windows.h"

namespace platform::win32 {

constexpr std::size_t kPiecesFrom = 1024;
constexpr std::size_t kShownWhole = 8192;
constexpr std::size_t kShownPart = 2048;
constexpr wchar_t kSoftBreak[] = L"\r\r\n";
constexpr std::size_t kSoftBreakSize = 3;

// A line as the box holds it, and where each of its pieces is in the line. Positions are
// UTF-16 units.
struct ShownLine {
  struct Piece {
    std::size_t shown_at, shown_size;  // in text
    std::size_t line_at, line_size;    // in the line; the note's stands for the middle
  };
  std::wstring text;  // without the line's own CR LF
  std::vector<Piece> pieces;
  std::size_t line_size = 0;

  // The line's position for a position of text: a soft break gives the next piece's start;
  // inside the note, the middle's start (end false) or its end (end true).
  std::size_t LineAt(std::size_t shown, bool end) const;
  // The position in text of a position of the line (inside the middle: the note's start or
  // its end).
  std::size_t ShownAt(std::size_t line_pos, bool end) const;
};

// How many of the n characters at text fit in one row of the box, at least 1.
using RowFit = std::function<std::size_t(const wchar_t* text, std::size_t n)>;

// The line as one piece up to kPiecesFrom characters (the box wraps it), else in pieces that
// each fit a row, and past kShownWhole its ends around the note.
ShownLine ShowLine(const std::wstring& line, const RowFit& fits);

// What the box holds back as lines: soft breaks dropped, split at the other CR LF.
std::vector<ShownLine> ReadShownLines(const std::wstring& box_text);

}  // namespace platform::win32

class TMemo::MemoLines : public TStrings {
 public:
  explicit MemoLines(TMemo* memo);

  void Add(const AnsiString& s) override;
  int Count() const override;
  AnsiString Strings(int index) const override;
  AnsiString Text() const override;
  void Clear() override;

  // The lines between positions from and to of the box's text, as they were added, each line
  // break as line_break.
  AnsiString Between(std::size_t from, std::size_t to, const char* line_break) const;
  // The box's position of a position of the lines' text (a line break counted once).
  std::size_t BoxPosition(std::size_t joined, bool end) const;
  // The box's own edits (only when it is not read-only): the lines it now shows.
  void Reread();

 private:
  struct Line {
    AnsiString bytes;  // as added
    platform::win32::ShownLine shown;
  };
  void Append(const AnsiString& s);
  // The line's text from line_at to line_to as the program's string.
  static AnsiString Part(const Line& line, std::size_t from, std::size_t to);

  TMemo* memo_;
  std::vector<Line> lines_;
  bool writing_ = false;  // the box's EN_CHANGE is ours
};

namespace platform::win32 {
// Makes the memo's copy keys and its own menu's copy give the lines as added, and its own edits
// (when it is not read-only) reread. REQUIRES: the memo's window exists.
// copied(from, to, line_break): the lines between two positions of the box's text.
void HookMemoReaders(TMemo* memo,
                     std::function<AnsiString(std::size_t, std::size_t, const char*)> copied,
                     std::function<void()> reread);
}  // namespace platform::win32
