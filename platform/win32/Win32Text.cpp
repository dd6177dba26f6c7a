// Text at the window boundary: the program's UTF-8 to and from the system's UTF-16, and the
// ANSI code page where a digest is taken of a text's bytes.
#include "platform/win32/Win32Text.h"

#include <cstdio>

#include "platform/TextWrap.h"

// After the layer's headers: their Win32-style names are constants that <windows.h> would
// turn into macros first.
#undef WINAPI
#include <windows.h>

namespace platform::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One code point from UTF-8 bytes, unpaired surrogates' three-byte forms included (the system's
// CP_UTF8 would refuse them, and a name can hold them). Advances at; U+FFFD for a bad byte.
char32_t NextCodePoint(const AnsiString& s, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  ++at;
  if (lead < 0x80) return lead;
  const std::size_t n = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
  if (n == 0 || lead > 0xF4 || at + n > s.size()) return kReplacement;
  char32_t code = lead & (0x3F >> n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (next & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (code < kLeast[n] || code > 0x10FFFF) return kReplacement;
  at += n;
  return code;
}

void AppendUtf8(AnsiString& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string CodePoint(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// The UTF-8 and UTF-7 code pages take neither WC_NO_BEST_FIT_CHARS nor a used-default flag.
bool TakesDefaultChar(UINT code_page) { return code_page != CP_UTF8 && code_page != CP_UTF7; }

// The code page's bytes for text, exactly; false when a character has no form there.
bool Exactly(UINT code_page, const wchar_t* text, int length, AnsiString* out) {
  const DWORD flags = TakesDefaultChar(code_page) ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS;
  BOOL used_default = FALSE;
  BOOL* lossy = TakesDefaultChar(code_page) ? &used_default : nullptr;
  const int n = WideCharToMultiByte(code_page, flags, text, length, nullptr, 0, nullptr, lossy);
  if (n <= 0 || used_default) return false;
  if (out) {
    out->resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(code_page, flags, text, length, out->data(), n, nullptr, lossy);
    // Some code pages map a character to bytes that read back as another one.
    std::wstring back(static_cast<std::size_t>(length), L'\0');
    const int m =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, out->data(), n, back.data(), length);
    if (m != length || back.compare(0, back.size(), text, static_cast<std::size_t>(length)) != 0)
      return false;
  }
  return !used_default;
}

}  // namespace

std::wstring ToWide(const AnsiString& narrow) {
  std::wstring out;
  out.reserve(narrow.size());
  for (std::size_t at = 0; at < narrow.size();) {
    const char32_t code = NextCodePoint(narrow, at);
    if (code >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(code);
    }
  }
  return out;
}

AnsiString ToNarrow(const std::wstring& wide) {
  AnsiString out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t code = wide[i];
    if (IsHigh(wide[i]) && i + 1 < wide.size() && IsLow(wide[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (char32_t{wide[i + 1]} - 0xDC00);
      ++i;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& utf8) { return ToWide(utf8); }

AnsiString ToCodePageExact(const AnsiString& narrow) {
  const std::wstring text = ToWide(narrow);
  const UINT acp = GetACP();
  AnsiString out;
  if (text.empty() || Exactly(acp, text.data(), static_cast<int>(text.size()), &out)) return out;
  // Name the first character that does not go.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 1;
    char32_t code = text[i];
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
      units = 2;
      code = 0x10000 + ((code - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
    } else if (IsHigh(text[i]) || IsLow(text[i])) {
      throw EConvertError("文本中的 " + CodePoint(code) + " 是半个字符，任何字符集都无法表示。");
    }
    if (!Exactly(acp, text.data() + i, static_cast<int>(units), nullptr)) {
      throw EConvertError("文本中的字符 " + CodePoint(code) + " 无法用本系统的代码页 " +
                          std::to_string(acp) + " 表示。");
    }
    i += units;
  }
  // Each character goes alone but not all together: the text as a whole is what fails.
  throw EConvertError("文本无法用本系统的代码页 " + std::to_string(acp) + " 表示。");
}

AnsiString ToCodePageLossy(const std::wstring& wide) {
  if (wide.empty()) return AnsiString();
  const UINT acp = GetACP();
  const DWORD flags = TakesDefaultChar(acp) ? WC_NO_BEST_FIT_CHARS : 0;
  const int length = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(acp, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  AnsiString out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(acp, flags, wide.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring BoxText(const AnsiString& text, HWND owner) {
  std::u32string codes;
  for (std::size_t at = 0; at < text.size();) codes += NextCodePoint(text, at);
  // The box's font, the system's message font, on the owner's screen.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  int screen = GetSystemMetrics(SM_CXSCREEN);
  HMONITOR on = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);
  if (on && GetMonitorInfoW(on, &monitor)) screen = monitor.rcWork.right - monitor.rcWork.left;
  // Room for the icon, the margins and the frame beside the text.
  const int max_width = screen * 3 / 4 - 120;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  std::u32string wrapped = platform::WrapToWidth(
      codes, max_width > 200 ? max_width : 200, [dc](const std::u32string& run) {
        AnsiString utf8;
        for (char32_t c : run) AppendUtf8(utf8, c);
        const std::wstring wide = ToWide(utf8);
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
      });
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (font) DeleteObject(font);
  AnsiString utf8;
  for (char32_t c : wrapped) AppendUtf8(utf8, c);
  return ToWide(utf8);
}

}  // namespace platform::win32
