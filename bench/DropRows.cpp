#include "bench/DropRows.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Thread.h"
#include "tests/support/Drop.h"
#include "ui/frmMain.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

void Drop(const std::vector<std::string>& paths) {
  if (!testing_support::DropFilesOnMainWindow(paths))
    throw std::runtime_error("the main window refused a drop");
}

// A real message loop, as the program runs, checked every few milliseconds: a loop of
// processEvents calls would spin and take a core from the digests.
void WaitForLines(int lines) {
  auto done = [lines] {
    return FormMain->mmoMD5->Lines()->Count() >= lines && TThread::LiveCount() == 0;
  };
  if (done()) return;
  QEventLoop loop;
  QTimer check;
  check.setInterval(2);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start();
  loop.exec();
}

// Drops each path on its own, as separate drops, and returns the seconds until every line is
// there. probe: while waiting, another thread posts a timestamped event every 4 ms and the
// delay until the UI thread handles it is recorded.
double TimedDrops(const std::vector<std::string>& paths, std::vector<double>* latencies_ms) {
  FormMain->mmoMD5->Lines()->Clear();
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::thread prober;
  if (latencies_ms) {
    prober = std::thread([&] {
      while (!stop.load()) {
        Clock::time_point sent = Clock::now();
        QMetaObject::invokeMethod(
            qApp,
            [sent, &mutex, latencies_ms] {
              double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
              std::lock_guard<std::mutex> lock(mutex);
              latencies_ms->push_back(ms);
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
      }
    });
  }
  Clock::time_point start = Clock::now();
  for (const std::string& p : paths) {
    FormMain->edtMD5FileName->SetText("");
    Drop({p});
  }
  WaitForLines(static_cast<int>(paths.size()));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (latencies_ms) {
    stop = true;
    prober.join();
    QCoreApplication::processEvents();  // the probes still in flight
  }
  return seconds;
}

}  // namespace

DropTimes MeasureDrops(const std::string& a, const std::string& b, int runs) {
  EnsureMainWindow();
  FormMain->Show();
  DropTimes t{};
  std::vector<double> latencies;
  for (int r = 0; r < runs; r++) {
    double one = TimedDrops({a}, nullptr);
    // The probing thread takes its share of the cores, so the pair is timed without it and
    // probed in a run of its own.
    double two = TimedDrops({a, b}, nullptr);
    std::vector<double> run_latencies;
    TimedDrops({a, b}, &run_latencies);
    if (r == 0 || one < t.one_alone_s) t.one_alone_s = one;
    if (r == 0 || two < t.two_together_s) t.two_together_s = two;
    latencies.insert(latencies.end(), run_latencies.begin(), run_latencies.end());
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    t.latency_p99_ms = latencies[static_cast<std::size_t>(0.99 * (latencies.size() - 1))];
    t.latency_max_ms = latencies.back();
  }
  t.latency_samples = static_cast<long>(latencies.size());
  return t;
}

double DropUntilLine(const std::string& path) {
  EnsureMainWindow();
  FormMain->Show();
  return TimedDrops({path}, nullptr);
}

}  // namespace bench
