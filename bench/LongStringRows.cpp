#include "bench/LongStringRows.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Forms.h"
#include "ui/frmMain.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLineBoundS = 60;
// How long the probing goes on once an action has done its part.
constexpr std::chrono::milliseconds kAfterAct{500};

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QCoreApplication::sendEvent(w, &release);
}

// Until done, while a user's keys reach the focused widget and the window repaints every
// 20 ms, another thread posts a timestamped event every 4 ms; the delay until the UI thread
// handles each is recorded. act, if given, runs in the event loop once the probing has begun,
// so that the longest delay is the freeze it causes. The delays, sorted.
std::vector<double> Probe(const std::function<bool()>& done,
                          const std::function<void()>& act = {}) {
  std::vector<double> latencies;
  std::mutex mutex;
  std::atomic<bool> stop{false};
  std::thread prober([&] {
    while (!stop.load()) {
      Clock::time_point sent = Clock::now();
      QMetaObject::invokeMethod(
          qApp,
          [sent, &mutex, &latencies] {
            double d = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            std::lock_guard<std::mutex> lock(mutex);
            latencies.push_back(d);
          },
          Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  });
  QTimer user;
  bool right = false;
  QObject::connect(&user, &QTimer::timeout, [&right] {
    if (QWidget* w = QApplication::focusWidget()) Key(w, right ? Qt::Key_Right : Qt::Key_Left);
    right = !right;
    FormMain->Widget()->update();
  });
  user.start(20);
  if (act) QTimer::singleShot(0, act);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  user.stop();
  stop = true;
  prober.join();
  QCoreApplication::processEvents();
  std::lock_guard<std::mutex> lock(mutex);
  std::sort(latencies.begin(), latencies.end());
  return latencies;
}

// The p99 of the delays over ms.
double ProbeP99(int ms, long* samples) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  std::vector<double> latencies = Probe([end] { return Clock::now() >= end; });
  *samples = static_cast<long>(latencies.size());
  if (latencies.empty()) return -1;
  return latencies[static_cast<std::size_t>(0.99 * (latencies.size() - 1))];
}

}  // namespace

int LongStringChild(int characters) {
  EnsureMainWindow();
  FormMain->Show();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  const long before = ResidentKiB();
  std::string text;
  text.reserve(static_cast<std::size_t>(characters));
  for (int i = 0; static_cast<int>(text.size()) < characters; i++) text += std::to_string(i) + ",";
  text.resize(static_cast<std::size_t>(characters));

  // Pasted as a user pastes: Ctrl+V in the focused box, the delays probed from before it until
  // half a second after it.
  QWidget* box = FormMain->edtMD5String->Widget();
  box->setFocus();
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  Clock::time_point pasted{};
  const std::vector<double> pasting = Probe(
      [&pasted] { return pasted != Clock::time_point{} && Clock::now() - pasted >= kAfterAct; },
      [box, &pasted] {
        Key(box, Qt::Key_V, Qt::ControlModifier);
        pasted = Clock::now();
      });
  const double paste_max = pasting.empty() ? -1 : pasting.back();
  if (FormMain->edtMD5String->Text() != text) throw std::runtime_error("the box cut the paste");

  long focused_n = 0, elsewhere_n = 0;
  const double focused = ProbeP99(3000, &focused_n);
  FormMain->btnMD5StrCompute->Widget()->setFocus();
  const double elsewhere = ProbeP99(3000, &elsewhere_n);
  const long peak_box = PeakKiB();

  // Should the list hold the UI thread on the line, the figures so far are given from another
  // thread past the bound, with the line marked as not shown.
  std::thread([=] {
    std::this_thread::sleep_for(std::chrono::seconds(kLineBoundS));
    std::printf("%.3f %.3f %ld %ld %ld %ld %d -1 -1 0 -1 %.3f\n", focused, elsewhere,
                std::min(focused_n, elsewhere_n), before, peak_box, PeakKiB(), -1, paste_max);
    std::fflush(stdout);
    std::_Exit(0);
  }).detach();
  // From before the press until half a second after the line is shown: the longest delay, the
  // press itself (which takes the text from the box) and the line's going in among them.
  Clock::time_point shown{};
  const std::vector<double> adding = Probe(
      [&shown] {
        if (shown == Clock::time_point{} && FormMain->mmoMD5->Lines()->Count() >= 1 &&
            Screen->Cursor() == crDefault)
          shown = Clock::now();
        return shown != Clock::time_point{} && Clock::now() - shown >= kAfterAct;
      },
      [] { FormMain->btnMD5StrCompute->Click(); });
  const double adding_max = adding.empty() ? -1 : adding.back();
  const std::string line = FormMain->mmoMD5->Lines()->Strings(0);
  bool whole = line.size() == 35 + text.size() && line.compare(35, text.size(), text) == 0;

  long line_focused_n = 0, line_elsewhere_n = 0;
  box->setFocus();
  const double line_focused = ProbeP99(3000, &line_focused_n);
  QWidget* list = FormMain->mmoMD5->Widget();
  list->setFocus();
  const double line_elsewhere = ProbeP99(3000, &line_elsewhere_n);

  // Copied as a user copies it: Ctrl+A, Ctrl+C in the list.
  Key(list, Qt::Key_A, Qt::ControlModifier);
  Key(list, Qt::Key_C, Qt::ControlModifier);
  whole = whole && QGuiApplication::clipboard()->text() == QString::fromStdString(line + "\n");
  std::printf("%.3f %.3f %ld %ld %ld %ld %d %.3f %.3f %ld %.3f %.3f\n", focused, elsewhere,
              std::min(focused_n, elsewhere_n), before, peak_box, PeakKiB(), whole ? 1 : 0,
              line_focused, line_elsewhere, std::min(line_focused_n, line_elsewhere_n), adding_max,
              paste_max);
  std::fflush(stdout);
  return 0;
}

LongStringTimes MeasureLongString(const char* exe, int characters) {
  const std::string command =
      std::string("'") + exe + "' --long-string-child=" + std::to_string(characters);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  LongStringTimes t{};
  t.characters = characters;
  int whole = 0;
  int n = std::fscanf(pipe, "%lf %lf %ld %ld %ld %ld %d %lf %lf %ld %lf %lf", &t.focused_p99_ms,
                      &t.elsewhere_p99_ms, &t.samples, &t.before_kib, &t.peak_box_kib,
                      &t.peak_line_kib, &whole, &t.line_focused_p99_ms, &t.line_elsewhere_p99_ms,
                      &t.line_samples, &t.adding_max_ms, &t.paste_max_ms);
  int status = ::pclose(pipe);
  if (n != 12 || status != 0) throw std::runtime_error("the long-string run failed: " + command);
  t.line_whole = whole == 1;
  t.line_shown = whole >= 0;
  return t;
}

}  // namespace bench
