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
//
// bench/Win32Rows.cpp alternates these with its own measurements and checks each digest against
// md5sum or OpenSSL, so that a wrong digest is never taken for a fast one.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/EngineLoop.h"
#include "platform/Forms.h"
#include "platform/Thread.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

#undef WINAPI
#include <windows.h>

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
// or 2 ms pass, so it takes no core from the digest.
void RunLoopUntil(const std::function<bool()>& done) {
  while (!done()) {
    MsgWaitForMultipleObjectsEx(0, nullptr, 2, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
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
