/*
 * Gives the benchmark rows their shared helpers: wall, thread and process timing, timed child
 * processes, test files created in or dropped from the page cache, VmRSS sampling, the Qt main
 * window and an off-thread DigestFile. EnsureMainWindow must run before DigestFileOnWorker,
 * because DigestFile reports to the main window. Rows collect their figures in a Table, which
 * Markdown prints once at the end.
 */
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <thread>

#include "engine/Xmd5.h"
#include "platform/Forms.h"
#include "ui/frmMain.h"

namespace bench {

std::string Table::Markdown() const {
  // The header and separator rows come first; each Row then adds one line, with its cells in the
  // header's order.
  std::string out = "| figure | measured | reference | ratio | goal |\n|---|---|---|---|---|\n";
  for (const Row& r : rows_) {
    out += "| " + r.figure + " | " + r.measured + " | " + r.reference + " | " + r.ratio + " | " +
           r.goal + " |\n";
  }
  return out;
}

double Seconds(const std::function<void()>& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {
// User plus system time, with the microseconds turned into fractions of a second.
double CpuSeconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
}  // namespace

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

double ThreadSeconds(const std::function<void()>& fn) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
  };
  const double start = now();
  fn();
  return now() - start;
}

double BestOf(int runs, const std::function<void()>& fn) {
  double best = 0;
  for (int i = 0; i < runs; i++) {
    double s = Seconds(fn);
    // The first run sets best, so a first time of 0 is not mistaken for "no time yet".
    if (i == 0 || s < best) best = s;
  }
  return best;
}

double ChildSeconds(const std::vector<std::string>& argv, double* cpu_seconds) {
  testing_support::ChildCommand command;
  command.argv = argv;
  command.search_path = true;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  command.stdout_fd = null;
  int status = 0;
  // The timed span covers the fork, the child's whole run and wait4. The output file is closed
  // only after timing, so closing it adds nothing to the figure.
  double s = Seconds([&] {
    pid_t pid = testing_support::StartChild(command);
    if (pid < 0) {
      if (null >= 0) ::close(null);
      throw std::runtime_error("fork failed");
    }
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (cpu_seconds) *cpu_seconds = CpuSeconds(usage);
  });
  if (null >= 0) ::close(null);
  // A child killed by a signal or exiting nonzero throws, so a broken reference command never
  // yields a time.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed");
  }
  return s;
}

void CreateCachedFile(const std::string& path, std::uint64_t bytes, std::uint64_t seed) {
  const std::size_t kChunk = 1 << 20;
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunk]);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error(path + ": " + std::strerror(errno));
  for (std::uint64_t done = 0; done < bytes;) {
    std::size_t n = bytes - done < kChunk ? static_cast<std::size_t>(bytes - done) : kChunk;
    // Each 1 MiB chunk gets its own seed. For 2.5 MiB the chunks are 1, 1 and 0.5 MiB, seeded with
    // seed, seed+1 and seed+2.
    FillNoise(chunk.get(), n, seed + done / kChunk);
    if (std::fwrite(chunk.get(), 1, n, f) != n) {
      std::fclose(f);
      throw std::runtime_error(path + ": short write");
    }
    done += n;
  }
  std::fclose(f);
  // Reading the file back once leaves its pages in the page cache. A failed open or read just ends
  // the loop.
  int fd = ::open(path.c_str(), O_RDONLY);
  while (fd >= 0 && ::read(fd, chunk.get(), kChunk) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

void CreateSparseFile(const std::string& path, std::uint64_t bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // ftruncate makes the file long without writing any blocks, so every byte reads as zero.
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(path + ": " + std::strerror(errno));
  }
  ::close(fd);
}

double DropFromPageCache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  struct stat st {};
  double cached = -1;
  // Only clean pages can be dropped: written back first.
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::fdatasync(fd) == 0 &&
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0) {
    const std::size_t len = static_cast<std::size_t>(st.st_size);
    // The mapping exists only so that mincore can report which of the file's pages are resident.
    void* map = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const long page = ::sysconf(_SC_PAGESIZE);
      // The page count rounds up. A 10000-byte file with 4096-byte pages needs 3 entries.
      std::vector<unsigned char> pages((len + page - 1) / page);
      if (::mincore(map, len, pages.data()) == 0) {
        std::size_t in = 0;
        // The low bit of each mincore byte marks a resident page.
        for (unsigned char p : pages) in += p & 1;
        cached = double(in) / double(pages.size());
      }
      ::munmap(map, len);
    }
  }
  ::close(fd);
  return cached;
}

long ResidentKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) {
      // strtol skips the spaces after the tag and stops at "kB". If no VmRSS line is found, the
      // result stays -1.
      kib = std::strtol(line + 6, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kib;
}

RssSample SampleResident(const std::function<void()>& fn) {
  RssSample sample{ResidentKiB(), 0};
  std::atomic<bool> done{false};
  std::atomic<long> peak{sample.before_kib};
  std::thread sampler([&] {
    while (!done.load()) {
      long now = ResidentKiB();
      // Only the sampler thread writes peak, so the separate load and store do not race with
      // another writer.
      if (now > peak.load()) peak.store(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  fn();
  done.store(true);
  sampler.join();
  long last = ResidentKiB();
  // One last reading after fn returns catches growth that came after the final 5 ms sample.
  sample.peak_kib = last > peak.load() ? last : peak.load();
  return sample;
}

void EnsureMainWindow() {
  // Repeated calls reuse the first window, so the application starts only once.
  if (FormMain) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  Application->CreateForm(FormMain);
}

std::string DigestFileOnWorker(const std::string& path) {
  // 32 hex digits plus the terminating NUL.
  char out[33] = {};
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      TMD5Context ctx;
      ctx.DigestFile(path.c_str(), out);
    } catch (...) {
      // An exception that left the thread function would end the process, so it is caught here and
      // rethrown on the caller's thread.
      error = std::current_exception();
    }
  });
  worker.join();
  if (error) std::rethrow_exception(error);
  return out;
}

std::string Format(const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  // Text longer than 1023 characters is cut off.
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

std::string Size(std::uint64_t bytes) {
  // %.3g drops trailing zeros: 1 GiB prints "1 GiB", and kGiB/16 prints "64 MiB".
  return bytes >= kGiB ? Format("%.3g GiB", double(bytes) / kGiB)
                       : Format("%.3g MiB", double(bytes) / kMiB);
}

std::string Verdict(bool met) { return met ? " (met)" : " (NOT met)"; }

}  // namespace bench
