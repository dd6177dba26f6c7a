// The clipboard: the text as CF_UNICODETEXT, and in the ANSI code page as CF_TEXT beside it for
// programs that read no other.
#include <cstring>
#include <cwchar>

#include "platform/Backend.h"
#include "platform/Clipbrd.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Another program may hold the clipboard for a moment.
class OpenedClipboard {
 public:
  OpenedClipboard() {
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      open_ = OpenClipboard(platform::win32::HelperWindow()) != FALSE;
      if (!open_) Sleep(10);
    }
    if (!open_) throw EClipboardException("Cannot open clipboard");
  }
  ~OpenedClipboard() { CloseClipboard(); }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;

 private:
  bool open_ = false;
};

void Put(UINT format, const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return;
  std::memcpy(GlobalLock(memory), data, size);
  GlobalUnlock(memory);
  if (!SetClipboardData(format, memory)) GlobalFree(memory);
}

}  // namespace

void TClipboard::SetAsText(const AnsiString& text) {
  OpenedClipboard open;
  EmptyClipboard();
  std::wstring wide = platform::win32::ToWide(text);
  Put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  AnsiString ansi = platform::win32::ToCodePageLossy(wide);
  Put(CF_TEXT, ansi.c_str(), ansi.size() + 1);
}

AnsiString TClipboard::AsText() const {
  OpenedClipboard open;
  // The system makes CF_UNICODETEXT from another program's CF_TEXT too.
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) return AnsiString();
  const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
  std::wstring wide =
      text ? std::wstring(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t))) : std::wstring();
  GlobalUnlock(data);
  return platform::win32::ToNarrow(wide);
}

void TClipboard::Clear() {
  OpenedClipboard open;
  EmptyClipboard();
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

namespace platform {
// The system keeps what was put on the clipboard after the program has gone.
void KeepClipboardAfterExit() {}
}  // namespace platform
