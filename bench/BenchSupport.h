// What the benchmark's rows share: timing, files in the page cache, resident memory, the
// main window DigestFile reports to, and the one table they all print into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/EngineLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Md5sum.h"
#include "tests/support/TempDir.h"

namespace bench {

struct Row {
  std::string figure;
  std::string measured;
  std::string reference;
  std::string ratio;
  std::string goal;
};

class Table {
 public:
  void Add(Row row) { rows_.push_back(std::move(row)); }
  // One markdown table: figure | measured | reference | ratio | goal.
  std::string Markdown() const;

 private:
  std::vector<Row> rows_;
};

// Seconds fn takes, on the steady clock.
double Seconds(const std::function<void()>& fn);
// CPU seconds the calling thread spends in fn: a figure that the time other programs hold its
// core does not move.
double ThreadSeconds(const std::function<void()>& fn);
// The fastest of runs calls of fn.
double BestOf(int runs, const std::function<void()>& fn);
// Seconds a child process takes from fork to exit, its output discarded, and in *cpu_seconds
// the CPU time it used (user and system). Throws if it fails.
double ChildSeconds(const std::vector<std::string>& argv, double* cpu_seconds = nullptr);
// The CPU time this process has used so far, all its threads', user and system.
double ProcessCpuSeconds();

// A folder of its own, removed with its files when destroyed: the tests' own.
using testing_support::TempDir;

// Writes bytes of noise to path and reads it back once, so it sits in the page cache.
void CreateCachedFile(const std::string& path, std::uint64_t bytes, std::uint64_t seed);
// A file of bytes zeros that takes no disk space.
void CreateSparseFile(const std::string& path, std::uint64_t bytes);
// Writes path back to the disk and drops it from the page cache; the fraction of its pages
// still cached afterwards (0 when the drop took), or a negative value when it cannot be known.
double DropFromPageCache(const std::string& path);

// VmRSS of this process, in KiB.
long ResidentKiB();
struct RssSample {
  long before_kib;
  long peak_kib;  // the largest seen while fn ran
};
// Samples VmRSS from another thread every few milliseconds while fn runs.
RssSample SampleResident(const std::function<void()>& fn);

// The application object and the main window, which DigestFile's progress bar lives in.
void EnsureMainWindow();
// DigestFile on a worker thread, as the program runs it; the hex digest.
std::string DigestFileOnWorker(const std::string& path);
// md5sum's hex digest of path, upper case: the tests' oracle.
using testing_support::Md5sumOfFile;

std::string Format(const char* fmt, ...);

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// A data size as a row names it: "1 GiB", "64 MiB".
std::string Size(std::uint64_t bytes);
// A goal's verdict, appended to the goal column.
std::string Verdict(bool met);

}  // namespace bench
