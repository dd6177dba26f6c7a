// The clipboard: the ANSI bytes as CF_TEXT, and the same text as CF_UNICODETEXT beside them.
#include <cstring>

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
  Put(CF_TEXT, text.c_str(), text.size() + 1);
  std::wstring wide = platform::win32::AnsiToWide(text);
  Put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
}

AnsiString TClipboard::AsText() const {
  OpenedClipboard open;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (!data) return AnsiString();
  const char* text = static_cast<const char*>(GlobalLock(data));
  AnsiString result = text ? AnsiString(text, strnlen(text, GlobalSize(data))) : AnsiString();
  GlobalUnlock(data);
  return result;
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
