#include "platform/TextWrap.h"

#include <vector>

namespace platform {
namespace {

// A line may end after these: a space, a path's separators, and the punctuation that ends a
// Chinese clause.
bool BreaksAfter(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\\' || c == U'/' || c == U'，' || c == U'。' ||
         c == U'：' || c == U'；';
}

// Pieces of one line that a break may follow.
std::vector<std::u32string> Pieces(const std::u32string& line) {
  std::vector<std::u32string> pieces;
  std::u32string piece;
  for (char32_t c : line) {
    piece += c;
    // Any two CJK characters may be broken between.
    if (BreaksAfter(c) || (c >= 0x2E80 && c <= 0x9FFF)) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

void WrapLine(const std::u32string& line, int max_width, const TextWidth& width_of,
              std::u32string& out) {
  std::u32string current;
  auto flush = [&] {
    out += current;
    out += U'\n';
    current.clear();
  };
  for (const std::u32string& piece : Pieces(line)) {
    if (width_of(current + piece) <= max_width) {
      current += piece;
      continue;
    }
    if (!current.empty()) flush();
    if (width_of(piece) <= max_width) {
      current = piece;
      continue;
    }
    // One piece wider than the line: cut between characters.
    for (char32_t c : piece) {
      std::u32string longer = current + c;
      if (!current.empty() && width_of(longer) > max_width) {
        flush();
        longer = std::u32string(1, c);
      }
      current = longer;
    }
  }
  out += current;
}

}  // namespace

std::u32string WrapToWidth(const std::u32string& text, int max_width, const TextWidth& width_of) {
  std::u32string out;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = text.find(U'\n', from);
    WrapLine(text.substr(from, end == std::u32string::npos ? end : end - from), max_width, width_of,
             out);
    if (end == std::u32string::npos) break;
    out += U'\n';
    from = end + 1;
  }
  return out;
}

}  // namespace platform
