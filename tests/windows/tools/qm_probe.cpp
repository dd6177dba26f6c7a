// A test-only prober of another program's window, run under the same Wine server: asks the
// top-level window whose caption is given for its title (WM_GETTEXT, which the system carries
// across processes and which only the window's thread answers) every 20 ms, for SECONDS, and
// prints how long each answer took; or prints the text of one of its edit boxes.
//
//   qm_probe CAPTION probe SECONDS   answers=N max_ms=X p99_ms=Y unanswered=Z (none within
//                                    the guard of 60 s), one line
//   qm_probe CAPTION text N          the N-th edit box's text (1 the first), UTF-8, as is
//
// CAPTION is read as the system's wide command line. Exits with 1 when no visible window has
// that caption.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kGuardMs = 60000;

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

void Print(const std::string& s) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written,
            nullptr);
}

struct Search {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisible(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  wchar_t title[256] = {};
  DWORD_PTR got = 0;
  if (IsWindowVisible(w) &&
      SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(title), SMTO_NORMAL,
                          kGuardMs, &got) &&
      search->caption == title) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

struct Edits {
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectEdits(HWND w, LPARAM param) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (lstrcmpiW(cls, L"Edit") == 0) reinterpret_cast<Edits*>(param)->boxes.push_back(w);
  return TRUE;
}

int ProbeFor(HWND window, double seconds) {
  std::vector<double> answers;
  int unanswered = 0;
  const double end = Now() + seconds * 1000.0;
  while (Now() < end) {
    wchar_t title[256] = {};
    DWORD_PTR got = 0;
    const double sent = Now();
    if (SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(title), SMTO_NORMAL,
                            kGuardMs, &got)) {
      answers.push_back(Now() - sent);
    } else {
      ++unanswered;
    }
    Sleep(20);
  }
  std::sort(answers.begin(), answers.end());
  const double max = answers.empty() ? -1 : answers.back();
  const double p99 =
      answers.empty() ? -1 : answers[static_cast<std::size_t>(0.99 * (answers.size() - 1))];
  char line[200];
  std::snprintf(line, sizeof line, "answers=%zu max_ms=%.1f p99_ms=%.1f unanswered=%d\n",
                answers.size(), max, p99, unanswered);
  Print(line);
  return 0;
}

int TextOf(HWND window, int n) {
  Edits edits;
  EnumChildWindows(window, CollectEdits, reinterpret_cast<LPARAM>(&edits));
  if (n < 1 || static_cast<std::size_t>(n) > edits.boxes.size()) return 1;
  HWND box = edits.boxes[static_cast<std::size_t>(n - 1)];
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kGuardMs, &length)) return 1;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_NORMAL, kGuardMs, &got))
    return 1;
  text.resize(static_cast<std::size_t>(got));
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  Print(utf8);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 4) {
    Print("usage: qm_probe CAPTION probe SECONDS | qm_probe CAPTION text N\n");
    return 2;
  }
  Search search{argv[1]};
  const std::wstring command = argv[2];
  const double value = _wtof(argv[3]);
  LocalFree(argv);
  EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 1;
  if (command == L"probe") return ProbeFor(search.found, value);
  if (command == L"text") return TextOf(search.found, static_cast<int>(value));
  return 2;
}
