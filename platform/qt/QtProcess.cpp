// Signals arrive through a self-pipe, so that the program is ended by the message loop and
// never from inside a signal handler. A watchdog beside the loop ends the process itself when
// the loop has not managed to within a grace period: the UI thread may be stuck in a long call.
#include "platform/qt/QtProcess.h"

#include <fcntl.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/Forms.h"
#include "platform/Thread.h"

namespace platform {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// What Qt and Xlib exit with when the display connection is lost.
constexpr int kLostDisplayExitCode = 1;

// From the first end signal until the watchdog ends the process, if it still runs: time enough
// for the loop to close the windows and hand the clipboard over, and within the 2 s a user
// (or a session manager) may wait.
constexpr long kSignalGraceMs = 1800;

int g_signal_pipe[2] = {-1, -1};
std::atomic<bool> g_running{false};
sem_t g_signalled;

void OnEndSignal(int /*signal*/) {
  int saved = errno;
  char byte = 1;
  // A full pipe already holds a wake-up: nothing is lost.
  [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
  ::sem_post(&g_signalled);
  errno = saved;
}

// Waits for the first end signal, then gives the loop its grace period. What the loop would
// still do (the clipboard's hand-off, the windows' teardown) needs the UI thread, which is
// not answering: the process ends with the status a close gives.
void WatchEndSignals() {
  while (::sem_wait(&g_signalled) != 0) {
  }
  timespec grace{kSignalGraceMs / 1000, (kSignalGraceMs % 1000) * 1000000L};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &grace, &grace) == EINTR) {
  }
  ::_exit(0);
}

void OnExitWhileRunning() {
  if (!g_running.load(std::memory_order_acquire)) return;
  std::fflush(nullptr);
  ::_exit(kLostDisplayExitCode);
}

void InstallEndSignals() {
  if (g_signal_pipe[0] >= 0) return;
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (::sem_init(&g_signalled, 0, 0) == 0) std::thread(WatchEndSignals).detach();
  // Lives as long as the process, like the application it terminates.
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char drained[64];
    while (::read(g_signal_pipe[0], drained, sizeof drained) > 0) {
    }
    Application->Terminate();
  });
  for (int signal : kEndSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

EndOfProcessWatch::EndOfProcessWatch() {
  InstallEndSignals();
  static const bool registered = std::atexit(OnExitWhileRunning) == 0;
  (void)registered;
  g_running.store(true, std::memory_order_release);
}

EndOfProcessWatch::~EndOfProcessWatch() { g_running.store(false, std::memory_order_release); }

int RunProcess(WinMainProc win_main) {
  char no_arguments[] = "";
  int code = win_main(nullptr, nullptr, no_arguments, 1);
  std::fflush(nullptr);
  if (TThread::LiveCount() > 0) ::_exit(code);
  return code;
}

}  // namespace platform
