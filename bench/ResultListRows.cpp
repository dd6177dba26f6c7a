#include "bench/ResultListRows.h"

#include <malloc.h>
#include <time.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Forms.h"
#include "ui/frmMain.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

long HeapKiB() {
  malloc_trim(0);
  return static_cast<long>(mallinfo2().uordblks / 1024);
}

// What a user would have hashed: a path-like string of a usual length.
std::string LineText(int n) {
  char text[96];
  std::snprintf(text, sizeof text, "/home/用户/文档/下载/归档 %05d/report-%05d.pdf", n / 100, n);
  return text;
}

// One string job, as a press of the button starts it, until its line shows and the cursor is
// back; the loop sleeps until the job's writes wake it, as the program's does, and then
// paints. (A spinning wait would take the core the job needs on a busy machine.)
void AddLineThroughAJob(int n) {
  FormMain->edtMD5String->SetText(LineText(n));
  FormMain->btnMD5StrCompute->Click();
  while (FormMain->mmoMD5->Lines()->Count() < n || Screen->Cursor() != crDefault) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A main window of its own, shown, whose list has never held a line: a list once cleared
// does not start again from where a new one does.
TFormMain* FreshMainWindow() {
  auto* form = new TFormMain(nullptr);
  form->Show();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return form;
}

// The same lines added to a fresh list straight from the UI thread, no job at all: what
// holding the lines costs, against which a session's jobs must have left nothing else.
long DirectHeapKiB(const std::vector<std::string>& lines) {
  TFormMain* form = FreshMainWindow();
  TStrings* list = form->mmoMD5->Lines();
  const long before = HeapKiB();
  for (const std::string& line : lines) {
    list->Add(line);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  const long grown = HeapKiB() - before;
  form->Hide();  // kept: destroying a main window ends the application
  return grown;
}

// The UI thread's own time: what adding a line costs the window, whatever else the machine
// is doing meanwhile.
double UiThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct BlockTimes {
  std::vector<double> wall_ms;
  double cpu_ms = 0;  // the UI thread's, over the block
};

BlockTimes TimeBlock(int first_line, int block) {
  BlockTimes t;
  const double cpu_start = UiThreadCpuMs();
  for (int n = first_line; n < first_line + block; n++) {
    Clock::time_point start = Clock::now();
    AddLineThroughAJob(n);
    t.wall_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  t.cpu_ms = UiThreadCpuMs() - cpu_start;
  return t;
}

}  // namespace

ResultListTimes MeasureResultList(int lines, int block) {
  EnsureMainWindow();
  TFormMain* program_window = FormMain;
  program_window->Hide();
  ResultListTimes t{};
  t.lines = lines;
  t.block = block;

  // Warm: the first line ever shown pays for fonts and caches, not for the list.
  FormMain = FreshMainWindow();
  TimeBlock(1, block);
  FormMain->Hide();

  FormMain = FreshMainWindow();
  const long heap_before = HeapKiB();
  const long rss_before = ResidentKiB();
  BlockTimes first = TimeBlock(1, block);
  TimeBlock(block + 1, lines - 2 * block);
  BlockTimes last = TimeBlock(lines - block + 1, block);
  TStrings* list = FormMain->mmoMD5->Lines();
  if (list->Count() != lines) {
    throw std::runtime_error("the result list does not hold every line of the session");
  }
  t.heap_growth_kib = HeapKiB() - heap_before;
  t.rss_growth_kib = ResidentKiB() - rss_before;
  long long text_bytes = 0;
  std::vector<std::string> shown;
  for (int i = 0; i < list->Count(); i++) {
    shown.push_back(list->Strings(i));
    text_bytes += static_cast<long long>(shown.back().size()) + 1;
  }
  t.text_kib = static_cast<long>(text_bytes / 1024);
  FormMain->Hide();

  // The first lines again, in a fresh list right after the last: the machine's load then is
  // the load the last lines saw.
  FormMain = FreshMainWindow();
  BlockTimes again = TimeBlock(1, block);
  FormMain->Hide();
  first.wall_ms.insert(first.wall_ms.end(), again.wall_ms.begin(), again.wall_ms.end());
  t.first_wall_ms = Median(first.wall_ms);
  t.last_wall_ms = Median(last.wall_ms);
  t.first_cpu_ms = (first.cpu_ms + again.cpu_ms) / (2 * block);
  t.last_cpu_ms = last.cpu_ms / block;

  t.direct_heap_kib = DirectHeapKiB(shown);
  FormMain = program_window;
  return t;
}

}  // namespace bench
