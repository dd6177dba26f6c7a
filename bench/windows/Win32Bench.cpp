// The Windows build's benchmark figures, taken under Wine: a drop on the program's own main
// window until its result line, and the engine's 1 KiB update loop over data in memory. Wine
// takes seconds to start, so one process takes every measurement and times it itself. It makes
// the windows, prints "ready", then takes one command a line on stdin and answers each with
// key=value lines and "ok" (or "error=why", and ends):
//
//   drop PATH      drop_seconds, drop_digest, drop_line: PATH dropped on the main window until
//                  its result line is shown and its job has ended
//   engine BYTES [CPU]
//                  engine_seconds, engine_digest: the engine over BYTES of the Md5Engine row's
//                  noise in 1 KiB updates, on host CPU CPU when it is given and not negative
//   long CHARACTERS
//                  the LongString row's string ("0,1,2,…" cut to CHARACTERS) pasted into the
//                  string box with Ctrl+V, the UI thread's delays probed with the box focused
//                  and with the focus on 计算, 计算 pressed and the line awaited, probed again
//                  with the box and with the list focused, the line copied with Ctrl+A,
//                  Ctrl+C and with 复制: long_focused_ms, long_elsewhere_ms, long_samples,
//                  long_line_focused_ms, long_line_elsewhere_ms, long_line_samples (p99s),
//                  long_adding_max_ms (the longest delay from the press until the line),
//                  long_before_kib, long_peak_box_kib, long_peak_line_kib (the process's
//                  peak working set: run it in a process of its own), long_digest,
//                  long_line_whole and long_copies_whole (1 when the line, and each copy, is
//                  the digest, three spaces and the string)
//
// bench/Win32Rows.cpp alternates these with its own measurements and checks each digest against
// md5sum or OpenSSL, so that a wrong digest is never taken for a fast one.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/EngineLoop.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/Screen.h"
#include "platform/Thread.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

#undef WINAPI
#include <windows.h>
// After <windows.h>, which it needs.
#include <psapi.h>

namespace {

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

// The message loop, as the program runs it, until done holds: it sleeps until a message comes
// or 2 ms pass, so it takes no core from the digest. step, if given, runs after each round.
void RunLoopUntil(const std::function<bool()>& done, const std::function<void()>& step = {}) {
  while (!done()) {
    MsgWaitForMultipleObjectsEx(0, nullptr, 2, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (step) step();
  }
}

// Both windows, as start-up makes them, the main one shown.
void MakeProgramWindows() {
  Application->Initialize();
  Application->SetTitle("Quillmere!");
  Application->CreateForm(FormMain);
  Application->CreateForm(FormMD5Cmp);
  FormMain->Show();
  const double settle = Now() + 0.2;
  RunLoopUntil([&] { return Now() >= settle; });
}

// A drop as the shell hands it over: the DROPFILES header, the ANSI name, two zeros.
struct DropFilesHeader {
  DWORD files_offset;
  POINT at;
  BOOL non_client;
  BOOL wide;
};
HGLOBAL DropHandle(const std::string& path) {
  HGLOBAL drop = GlobalAlloc(GHND, sizeof(DropFilesHeader) + path.size() + 2);
  if (!drop) return nullptr;
  auto* header = static_cast<DropFilesHeader*>(GlobalLock(drop));
  header->files_offset = sizeof(DropFilesHeader);
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DropFilesHeader), path.c_str(),
              path.size() + 1);
  GlobalUnlock(drop);
  return drop;
}

struct DropRun {
  double seconds;
  std::string line;
};

// One drop of path on the main window, until its result line is there and its job has ended.
DropRun TimedDrop(const std::string& path) {
  FormMain->mmoMD5->Lines()->Clear();
  FormMain->edtMD5FileName->SetText("");
  HGLOBAL drop = DropHandle(path);
  if (!drop) return {-1, {}};
  const double start = Now();
  // The window's handler takes the handle and releases it (DragFinish).
  SendMessageW(FormMain->Widget(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  RunLoopUntil([] { return FormMain->mmoMD5->Lines()->Count() >= 1 && TThread::LiveCount() == 0; });
  const double seconds = Now() - start;
  return {seconds, FormMain->mmoMD5->Lines()->Strings(0)};
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The engine's data: the Md5Engine row's bytes, made once for all runs.
std::vector<unsigned char>& EngineData(std::uint64_t bytes) {
  static std::vector<unsigned char> data;
  if (data.size() != bytes) {
    data.assign(static_cast<std::size_t>(bytes), 0);
    bench::FillNoise(data.data(), data.size(), 1);
  }
  return data;
}

// The process's peak working set (Wine: the host process's VmHWM).
long PeakKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}
long WorkingSetKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.WorkingSetSize / 1024);
}

constexpr UINT kProbeMessage = WM_APP + 40;
std::mutex g_probe_mutex;
std::vector<double> g_latencies;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kProbeMessage) {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    const double ms = static_cast<double>(t.QuadPart - lparam) * 1000.0 / f.QuadPart;
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    g_latencies.push_back(ms);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND ProbeWindow() {
  static HWND window = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = ProbeProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"QuillmereBenchProbe";
    RegisterClassW(&c);
    return CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           c.hInstance, nullptr);
  }();
  return window;
}

// As the Linux row probes: until done, while a user's keys (Left, Right) reach the focused
// control and the window is redrawn every 20 ms, another thread posts a timestamped message
// every 4 ms; the delay until the UI thread handles each is recorded. The delays, sorted.
std::vector<double> Probe(const std::function<bool()>& done) {
  HWND probe = ProbeWindow();
  {
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    g_latencies.clear();
  }
  std::atomic<bool> stop{false};
  std::thread prober([&] {
    while (!stop.load()) {
      LARGE_INTEGER t;
      QueryPerformanceCounter(&t);
      PostMessageW(probe, kProbeMessage, 0, static_cast<LPARAM>(t.QuadPart));
      Sleep(4);
    }
  });
  bool right = false;
  double next_user = Now();
  RunLoopUntil(done, [&] {
    if (Now() < next_user) return;
    next_user = Now() + 0.020;
    if (HWND focus = GetFocus()) {
      const WPARAM key = right ? VK_RIGHT : VK_LEFT;
      SendMessageW(focus, WM_KEYDOWN, key, 1);
      SendMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    }
    right = !right;
    RedrawWindow(FormMain->Widget(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  });
  stop = true;
  prober.join();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  std::lock_guard<std::mutex> lock(g_probe_mutex);
  std::vector<double> latencies = g_latencies;
  std::sort(latencies.begin(), latencies.end());
  return latencies;
}

double ProbeP99(double seconds, long* samples) {
  const double end = Now() + seconds;
  std::vector<double> latencies = Probe([end] { return Now() >= end; });
  *samples = static_cast<long>(latencies.size());
  if (latencies.empty()) return -1;
  return latencies[static_cast<std::size_t>(0.99 * static_cast<double>(latencies.size() - 1))];
}

// The long-string command; false with why when it could not run.
bool LongString(int characters, std::string& why) {
  const long before = WorkingSetKiB();
  std::string text;
  text.reserve(static_cast<std::size_t>(characters) + 16);
  for (int i = 0; static_cast<int>(text.size()) < characters; i++) text += std::to_string(i) + ",";
  text.resize(static_cast<std::size_t>(characters));

  HWND box = FormMain->edtMD5String->Widget();
  SetFocus(box);
  Clipboard()->SetAsText(text);
  SendMessageW(box, WM_CHAR, 0x16, 1);  // Ctrl+V
  if (FormMain->edtMD5String->Text() != text) {
    why = "the box does not hold the paste whole";
    return false;
  }
  long focused_n = 0, elsewhere_n = 0;
  const double focused = ProbeP99(3, &focused_n);
  SetFocus(FormMain->btnMD5StrCompute->Widget());
  const double elsewhere = ProbeP99(3, &elsewhere_n);
  const long peak_box = PeakKiB();

  FormMain->btnMD5StrCompute->Click();
  const double pressed = Now();
  const std::vector<double> adding = Probe([] {
    return FormMain->mmoMD5->Lines()->Count() >= 1 && TThread::LiveCount() == 0 &&
           Screen->Cursor() == crDefault;
  });
  const double added_s = Now() - pressed;
  const std::string line = FormMain->mmoMD5->Lines()->Strings(0);
  const bool line_whole = line.size() == 35 + text.size() && line.compare(32, 3, "   ") == 0 &&
                          line.compare(35, text.size(), text) == 0;

  long line_focused_n = 0, line_elsewhere_n = 0;
  SetFocus(box);
  const double line_focused = ProbeP99(3, &line_focused_n);
  HWND list = FormMain->mmoMD5->Widget();
  SetFocus(list);
  const double line_elsewhere = ProbeP99(3, &line_elsewhere_n);

  // Ctrl+A, Ctrl+C in the list, then the menu's 复制 of the same selection.
  FormMain->mmoMD5->SelectAll();
  SendMessageW(list, WM_CHAR, 0x03, 1);
  const bool ctrl_c_whole = Clipboard()->AsText() == line + "\r\n";
  FormMain->mniCopy->Click();
  const bool copy_whole = Clipboard()->AsText() == line + "\n";
  std::printf(
      "long_focused_ms=%.3f\nlong_elsewhere_ms=%.3f\nlong_samples=%ld\nlong_line_focused_ms=%.3f\n"
      "long_line_elsewhere_ms=%.3f\nlong_line_samples=%ld\nlong_adding_max_ms=%.3f\n"
      "long_added_s=%.3f\nlong_before_kib=%ld\nlong_peak_box_kib=%ld\nlong_peak_line_kib=%ld\n"
      "long_digest=%s\nlong_line_whole=%d\nlong_copies_whole=%d\n",
      focused, elsewhere, std::min(focused_n, elsewhere_n), line_focused, line_elsewhere,
      std::min(line_focused_n, line_elsewhere_n), adding.empty() ? -1.0 : adding.back(), added_s,
      before, peak_box, PeakKiB(), Upper(line.substr(0, 32)).c_str(), line_whole ? 1 : 0,
      ctrl_c_whole && copy_whole ? 1 : 0);
  return true;
}

}  // namespace

int main() {
  MakeProgramWindows();
  // A job that fails would show its error box and wait for a person: answered, and reported.
  std::string box;
  Application->SetMessageBoxHandler([&box](const MessageBoxRequest& r) {
    box = r.text;
    return IDOK;
  });
  std::printf("ready\n");
  std::fflush(stdout);

  // One measurement per command, so that the caller can alternate them with its own.
  char command[4096];
  while (std::fgets(command, sizeof command, stdin)) {
    std::string c = command;
    while (!c.empty() && (c.back() == '\n' || c.back() == '\r')) c.pop_back();
    if (c.rfind("drop ", 0) == 0) {
      DropRun run = TimedDrop(c.substr(5));
      if (run.seconds < 0 || !box.empty()) {
        std::printf("error=the drop failed: %s\n", box.empty() ? "no drop handle" : box.c_str());
        return 1;
      }
      std::printf("drop_seconds=%.4f\ndrop_digest=%s\ndrop_line=%s\n", run.seconds,
                  Upper(run.line.substr(0, 32)).c_str(), run.line.c_str());
    } else if (c.rfind("engine ", 0) == 0) {
      char* end = nullptr;
      const std::uint64_t bytes = std::strtoull(c.c_str() + 7, &end, 10);
      const long cpu = std::strtol(end, nullptr, 10);
      if (bytes == 0 || bytes % bench::kEngineUpdate != 0) {
        std::printf("error=engine: not a positive multiple of %u: %s\n", bench::kEngineUpdate,
                    c.c_str() + 7);
        return 1;
      }
      const std::vector<unsigned char>& data = EngineData(bytes);
      // Wine passes a thread's affinity on to the host thread under it, but not back: the
      // thread stays on that CPU (the caller measures its drops first).
      const DWORD_PTR saved = *end && cpu >= 0 && cpu < 64
                                  ? SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << cpu)
                                  : 0;
      const double start = Now();
      const std::string digest = bench::EngineDigest(data.data(), bytes);
      const double seconds = Now() - start;
      if (saved) SetThreadAffinityMask(GetCurrentThread(), saved);
      std::printf("engine_seconds=%.4f\nengine_digest=%s\n", seconds, digest.c_str());
    } else if (c.rfind("long ", 0) == 0) {
      std::string why;
      if (!LongString(std::atoi(c.c_str() + 5), why)) {
        std::printf("error=long: %s\n", why.c_str());
        return 1;
      }
    } else if (c == "quit") {
      break;
    } else {
      std::printf("error=unknown command: %s\n", c.c_str());
      return 1;
    }
    std::printf("ok\n");
    std::fflush(stdout);
  }
  Application->SetMessageBoxHandler(nullptr);
  return 0;
}
