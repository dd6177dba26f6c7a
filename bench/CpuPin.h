// Holds the calling thread on the CPU it is running on, for as long as the object lives. Runs
// that are compared with each other then share one core: on a VM whose vCPUs are busy to
// different degrees, a ratio otherwise measures where the scheduler put each run.
#pragma once

#include <pthread.h>
#include <sched.h>

namespace bench {

class PinnedToCurrentCpu {
 public:
  PinnedToCurrentCpu() {
    cpu_ = ::sched_getcpu();
    if (cpu_ < 0 || ::pthread_getaffinity_np(::pthread_self(), sizeof saved_, &saved_) != 0) {
      cpu_ = -1;
      return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    if (::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) != 0) cpu_ = -1;
  }
  ~PinnedToCurrentCpu() {
    if (cpu_ >= 0) ::pthread_setaffinity_np(::pthread_self(), sizeof saved_, &saved_);
  }
  PinnedToCurrentCpu(const PinnedToCurrentCpu&) = delete;
  PinnedToCurrentCpu& operator=(const PinnedToCurrentCpu&) = delete;

  // The CPU held, or -1 when the system would not pin.
  int Cpu() const { return cpu_; }

 private:
  cpu_set_t saved_{};
  int cpu_ = -1;
};

}  // namespace bench
