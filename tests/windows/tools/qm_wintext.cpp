// A test-only reader of another program's windows, run under the same Wine server: prints the
// texts a person would read in the top-level window whose caption is given, as the system
// holds them (WM_GETTEXT, which the system carries across processes), so a script can check a
// message box's text or the results list without a screenshot.
//
//   qm_wintext CAPTION
//
// CAPTION is read as the system's wide command line, so it is not lost in the ANSI code page.
// Prints one line per window, the top-level window first, then each child in
// the system's order: its class, a tab, its text (UTF-8, CR, LF and backslash escaped as \r, \n,
// \\). Exits with 1 when no visible window has that caption.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

// The text through the window's own WM_GETTEXT: an edit box's text lives in the control, not in
// the window's name. A hung window gives no text rather than hanging the reader.
std::wstring TextOf(HWND w) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &got))
    return {};
  text.resize(static_cast<std::size_t>(got));
  return text;
}

void Print(const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

void PrintWindow(HWND w) {
  wchar_t cls[128] = {};
  GetClassNameW(w, cls, 128);
  std::string text;
  for (char c : Utf8(TextOf(w))) {
    if (c == '\r')
      text += "\\r";
    else if (c == '\n')
      text += "\\n";
    else if (c == '\\')
      text += "\\\\";
    else
      text += c;
  }
  Print(Utf8(cls) + "\t" + text + "\n");
}

BOOL CALLBACK PrintChild(HWND w, LPARAM) {
  PrintWindow(w);
  return TRUE;
}

struct Search {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisible(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (IsWindowVisible(w) && TextOf(w) == search->caption) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 2) {
    Print("usage: qm_wintext CAPTION\n");
    return 2;
  }
  Search search{argv[1]};
  LocalFree(argv);
  EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 1;
  PrintWindow(search.found);
  EnumChildWindows(search.found, PrintChild, 0);
  return 0;
}
