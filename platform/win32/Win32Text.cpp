// Text at the window boundary: the program's UTF-8 to and from the system's UTF-16, and the
// ANSI code page where a digest is taken of a text's bytes.
#include "platform/win32/Win32Text.h"

#include "platform/Charset.h"
#include "platform/TextWrap.h"
// After the layer's headers: Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

namespace platform::win32 {
namespace {

// One code point from UTF-8 bytes, unpaired surrogates' three-byte forms included (the system's
// CP_UTF8 would refuse them, and a name can hold them). Advances at; U+FFFD for a bad byte.
char32_t NextCodePoint(const AnsiString& s, std::size_t& at) {
  char32_t code = 0;
  std::size_t size = 1;
  const bool decoded = DecodeUtf8(s, at, code, size, Surrogates::kKept);
  at += size;
  return decoded ? code : kReplacementCharacter;
}

// How a message names the ANSI code page.
std::string CodePageName(UINT code_page) { return "本系统的代码页 " + std::to_string(code_page); }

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
  for (std::size_t at = 0; at < narrow.size();) AppendUtf16(out, NextCodePoint(narrow, at));
  return out;
}

AnsiString ToNarrow(const std::wstring& wide) {
  AnsiString out;
  out.reserve(wide.size());
  for (std::size_t at = 0; at < wide.size();)
    AppendUtf8(out, NextUtf16(wide.data(), wide.size(), at));
  return out;
}

std::wstring Utf8ToWide(const std::string& utf8) { return ToWide(utf8); }

AnsiString ToCodePageExact(const AnsiString& narrow) {
  const std::wstring text = ToWide(narrow);
  const UINT acp = GetACP();
  AnsiString out;
  if (text.empty() || Exactly(acp, text.data(), static_cast<int>(text.size()), &out)) return out;
  // Name the first character that does not go.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t first = at;
    const char32_t code = NextUtf16(text.data(), text.size(), at);
    if (IsSurrogate(code)) throw HalfCharacter(code);
    if (!Exactly(acp, text.data() + first, static_cast<int>(at - first), nullptr)) {
      throw CannotHold(code, CodePageName(acp));
    }
  }
  // Each character goes alone but not all together: the text as a whole is what fails.
  throw CannotHold(CodePageName(acp));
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
