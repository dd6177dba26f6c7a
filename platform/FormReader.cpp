/*
 * A recursive-descent parser for the text layout format. Root parses one object and allows only
 * whitespace after it. Object reads the header, then takes properties and nested objects until
 * 'end'. Value picks Integer, String, a bracketed set or a dotted identifier from the first
 * character. All methods move the shared pos_ and line_ through text the parser only references,
 * and any error throws EResourceError naming line_.
 */
#include "platform/FormReader.h"

#include "platform/Charset.h"
#include "platform/SysUtils.h"

namespace platform {
namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  LayoutObject Root() {
    SkipSpace();
    LayoutObject root = Object();
    SkipSpace();
    if (pos_ != s_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EResourceError("Layout error at line " + std::to_string(line_) + ": " + what);
  }

  // Counts each newline into line_, which every error and each object's and property's line come
  // from.
  void SkipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  // ASCII only, whatever the locale says a letter is.
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

  // Skips no leading space, so callers call SkipSpace first where blanks may come.
  std::string Ident() {
    if (pos_ >= s_.size() || !IsIdentStart(s_[pos_])) Fail("an identifier was expected");
    std::size_t start = pos_;
    while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // Dots must touch both parts: "Font.Height" is one name, while "Font .Height" stops at "Font".
  std::string DottedIdent() {
    std::string name = Ident();
    while (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      name += '.';
      name += Ident();
    }
    return name;
  }

  // Skips whitespace before c but not after it.
  void Expect(char c) {
    SkipSpace();
    if (pos_ >= s_.size() || s_[pos_] != c) Fail(std::string("'") + c + "' was expected");
    ++pos_;
  }

  // obj.line is the line of the 'object' keyword. The depth check raises on a 65th nested level
  // and so bounds the recursion.
  LayoutObject Object() {
    LayoutObject obj;
    obj.line = line_;
    if (Ident() != "object") Fail("'object' was expected");
    SkipSpace();
    obj.name = Ident();
    Expect(':');
    SkipSpace();
    obj.class_name = Ident();
    if (++depth_ > 64) Fail("objects nested too deeply");
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) Fail("'end' was expected");
      int line = line_;
      std::size_t mark = pos_;
      std::string word = DottedIdent();
      // A property named end cannot be written, because the word always closes the object.
      if (word == "end") break;
      if (word == "object") {
        // Rewinds so that the nested Object reads 'object' itself.
        pos_ = mark;
        obj.children.push_back(Object());
        continue;
      }
      // Any other word must be a property; prop.line is the line where its name began.
      Expect('=');
      SkipSpace();
      LayoutProperty prop;
      prop.name = word;
      prop.line = line;
      prop.value = Value();
      obj.properties.push_back(std::move(prop));
    }
    --depth_;
    return obj;
  }

  // "[]" gives a Set with no items. Otherwise the items are plain identifiers separated by commas,
  // with blanks allowed around them.
  LayoutValue Value() {
    LayoutValue v;
    if (pos_ >= s_.size()) Fail("a value was expected");
    char c = s_[pos_];
    if (c == '\'' || c == '#') {
      v.kind = LayoutValue::Kind::String;
      v.text = String();
    } else if (c == '-' || c == '+' || IsDigit(c)) {
      v.kind = LayoutValue::Kind::Integer;
      v.integer = Integer();
    } else if (c == '[') {
      v.kind = LayoutValue::Kind::Set;
      ++pos_;
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return v;
      }
      for (;;) {
        SkipSpace();
        v.items.push_back(Ident());
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        Expect(']');
        break;
      }
    } else if (IsIdentStart(c)) {
      v.kind = LayoutValue::Kind::Identifier;
      v.text = DottedIdent();
    } else {
      Fail("a value was expected");
    }
    return v;
  }

  // The bound is checked before each further digit, so the value stays below about 10^13 and
  // cannot overflow. "+5" gives 5, and a lone "-" fails.
  long long Integer() {
    bool negative = false;
    if (s_[pos_] == '-' || s_[pos_] == '+') negative = s_[pos_++] == '-';
    if (pos_ >= s_.size() || !IsDigit(s_[pos_])) {
      Fail("a number was expected");
    }
    long long value = 0;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) {
      if (value > 100000000000LL) Fail("number out of range");
      value = value * 10 + (s_[pos_++] - '0');
    }
    return negative ? -value : value;
  }

  // The digits of a #NNN code.
  unsigned long Code() {
    // Checked after each digit, so "#1114112" fails once it passes 0x10FFFF, and no overflow can
    // occur.
    unsigned long cp = 0;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) {
      cp = cp * 10 + static_cast<unsigned long>(s_[pos_++] - '0');
      if (cp > 0x10FFFF) Fail("character code out of range");
    }
    return cp;
  }

  // 'quoted' parts ('' is one quote) and #NNN code points, joined; a '+' at the end of a
  // line continues the string on the next.
  std::string String() {
    std::string out;
    for (;;) {
      if (pos_ < s_.size() && s_[pos_] == '\'') {
        ++pos_;
        for (;;) {
          // A quoted part cannot span a line; only '+' continues the string.
          if (pos_ >= s_.size() || s_[pos_] == '\n') Fail("unterminated string");
          char c = s_[pos_++];
          if (c == '\'') {
            if (pos_ < s_.size() && s_[pos_] == '\'') {
              out.push_back('\'');
              ++pos_;
              continue;
            }
            break;
          }
          out.push_back(c);
        }
      } else if (pos_ < s_.size() && s_[pos_] == '#') {
        ++pos_;
        if (pos_ >= s_.size() || !IsDigit(s_[pos_])) {
          Fail("a character code was expected after '#'");
        }
        unsigned long cp = Code();
        // Writers of the format spell a character beyond the BMP as its two UTF-16 halves.
        if (IsHighSurrogate(cp) && pos_ + 1 < s_.size() && s_[pos_] == '#' &&
            IsDigit(s_[pos_ + 1])) {
          std::size_t mark = pos_++;
          unsigned long low = Code();
          if (IsLowSurrogate(low)) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else {
            // When the next code is not a low surrogate, it is read again as its own part, and the
            // lone high surrogate fails below.
            pos_ = mark;
          }
        }
        if (IsSurrogate(cp)) Fail("a lone UTF-16 surrogate is not a character");
        AppendUtf8(out, static_cast<char32_t>(cp));
      } else {
        break;
      }
      // When no '+' follows, pos_ and line_ are both restored, because the caller's SkipSpace
      // counts those newlines again and would otherwise count them twice.
      std::size_t mark = pos_;
      int line = line_;
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == '+') {
        ++pos_;
        SkipSpace();
        if (pos_ >= s_.size() || (s_[pos_] != '\'' && s_[pos_] != '#')) {
          Fail("a string was expected after '+'");
        }
      } else {
        pos_ = mark;
        line_ = line;
      }
    }
    return out;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
};

}  // namespace

// The temporary Parser lives only for this call, so its reference to text stays valid.
LayoutObject ParseLayout(const std::string& text) { return Parser(text).Root(); }

}  // namespace platform
