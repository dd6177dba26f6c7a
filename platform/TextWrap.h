// A message's text broken into lines that fit a width: a path with no space in it would
// otherwise make a box wider than the screen.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The width of a run of text as it would be drawn, in any unit max_width is in.
using TextWidth = std::function<int(const std::u32string& run)>;

// text with a line break ('\n') put in wherever a line would be wider than max_width: after a
// space, a path separator ('\\' or '/') or another break opportunity where the line has one,
// else between two characters. The text's own line breaks stay; nothing else is changed, so
// removing the added breaks gives the text back.
std::u32string WrapToWidth(const std::u32string& text, int max_width, const TextWidth& width_of);

}  // namespace platform
