/*
 * Builds the refusals for text a charset cannot hold, each written in UTF-8 and handed to
 * Utf8ToAnsi for the narrow charset.
 */
#include "platform/Charset.h"

#include <cstdio>

namespace platform {

std::string CodePointText(char32_t code) {
  char name[16];
  // %04X pads but never cuts, so 0x41 gives U+0041 and 0x1F600 gives U+1F600.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

EConvertError CannotHold(char32_t code, const std::string& charset) {
  return EConvertError(
      Utf8ToAnsi("文本中的字符 " + CodePointText(code) + " 无法用" + charset + " 表示。"));
}

EConvertError CannotHold(const std::string& charset) {
  return EConvertError(Utf8ToAnsi("文本无法用" + charset + " 表示。"));
}

EConvertError HalfCharacter(char32_t surrogate) {
  return EConvertError(
      Utf8ToAnsi("文本中的 " + CodePointText(surrogate) + " 是半个字符，任何字符集都无法表示。"));
}

}  // namespace platform
