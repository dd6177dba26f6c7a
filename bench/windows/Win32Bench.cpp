// The Windows build's benchmark figures, taken under Wine: a drop on the program's own main
// window until its result line, and the engine's 1 KiB update loop over data in memory. Wine
// takes seconds to start, so one process takes every measurement and times them itself; it
// prints key=value lines, which bench/Win32Rows.cpp reads and checks against md5sum and the
// Linux build's engine, so that a wrong digest is never taken for a fast one.
//
// Usage: quillmere_win32_bench.exe [--drop=PATH] [--engine-bytes=N] [--runs=N]
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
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

std::string Join(const std::vector<double>& v) {
  std::string out;
  for (double x : v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.4f", out.empty() ? "" : ",", x);
    out += buf;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string drop_path;
  std::uint64_t engine_bytes = 0;
  int runs = 3;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg.rfind("--drop=", 0) == 0) {
      drop_path = arg.substr(7);
    } else if (arg.rfind("--engine-bytes=", 0) == 0) {
      engine_bytes = std::strtoull(arg.c_str() + 15, nullptr, 10);
    } else if (arg.rfind("--runs=", 0) == 0) {
      runs = std::max(1, std::atoi(arg.c_str() + 7));
    } else {
      std::fprintf(stderr, "usage: %s [--drop=PATH] [--engine-bytes=N] [--runs=N]\n", argv[0]);
      return 2;
    }
  }
  if (engine_bytes % bench::kEngineUpdate != 0) {
    std::fprintf(stderr, "--engine-bytes must be a multiple of %u\n", bench::kEngineUpdate);
    return 2;
  }

  if (!drop_path.empty()) {
    MakeProgramWindows();
    // A job that fails would show its error box and wait for a person: answered and reported.
    std::string box;
    Application->SetMessageBoxHandler([&box](const MessageBoxRequest& r) {
      box = r.text;
      return IDOK;
    });
    std::vector<double> times;
    std::string line;
    for (int r = 0; r < runs; r++) {
      DropRun run = TimedDrop(drop_path);
      if (run.seconds < 0 || !box.empty()) {
        std::printf("error=the drop failed: %s\n", box.empty() ? "no drop handle" : box.c_str());
        return 1;
      }
      times.push_back(run.seconds);
      line = run.line;
    }
    Application->SetMessageBoxHandler(nullptr);
    std::printf("drop_seconds=%.4f\ndrop_runs=%s\n", *std::min_element(times.begin(), times.end()),
                Join(times).c_str());
    std::printf("drop_digest=%s\ndrop_line=%s\n", Upper(line.substr(0, 32)).c_str(), line.c_str());
    std::fflush(stdout);
  }

  if (engine_bytes > 0) {
    std::unique_ptr<unsigned char[]> data(new unsigned char[engine_bytes]);
    // The same bytes as the Linux build's engine row.
    bench::FillNoise(data.get(), engine_bytes, 1);
    std::vector<double> times;
    std::string digest;
    for (int r = 0; r < runs; r++) {
      const double start = Now();
      digest = bench::EngineDigest(data.get(), engine_bytes);
      times.push_back(Now() - start);
    }
    const double best = *std::min_element(times.begin(), times.end());
    std::printf("engine_seconds=%.4f\nengine_runs=%s\nengine_mbps=%.1f\nengine_digest=%s\n", best,
                Join(times).c_str(), engine_bytes / best / 1e6, digest.c_str());
    std::fflush(stdout);
  }
  return 0;
}
