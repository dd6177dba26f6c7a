// Quillmere's benchmark: prints one markdown table of the engine's speed and memory against
// OpenSSL and md5sum. `--quick` runs every row on 1/16 of the data, for a smoke run only;
// `--benchmark_filter=REGEX` runs only the rows whose name matches. `--win32-bench=EXE` adds
// the Windows build's rows, measured under Wine (`--win32-skip=WHY` says why they are not).
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CpuPin.h"
#include "bench/DropRows.h"
#include "bench/FlagSetEngines.h"
#include "bench/LongStringRows.h"
#include "bench/ResultListRows.h"
#include "bench/Win32Rows.h"

namespace {

using bench::Format;
using bench::kGiB;
using bench::kMiB;
using bench::Row;
using bench::Size;
using bench::Table;
using bench::Verdict;

constexpr unsigned int kUpdate = bench::kEngineUpdate;
constexpr int kRuns = 3;
constexpr int kEngineRuns = 9;
constexpr int kDropRuns = 5;
constexpr int kColdRuns = 5;

struct Env {
  std::uint64_t scale = 1;  // data sizes are divided by this
  bench::TempDir temp;
  std::regex filter{".*"};
  bench::Win32Setup win32{{}, "no Windows bench binary given: --win32-bench=EXE"};
  std::string self;  // this benchmark's path, for rows run in a fresh process
  // The Linux LongString figures of this run, for the Windows rows beside them.
  std::string long_string_figures, long_string_line_figures, long_string_peak;
  bool Wants(const char* name) const { return std::regex_search(name, filter); }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A figure's median and its spread over the runs: "1.062× (1.041–1.080)".
std::string RatioWithSpread(double median, const std::vector<double>& runs) {
  const auto range = std::minmax_element(runs.begin(), runs.end());
  return Format("%.3f× (%.3f–%.3f)", median, *range.first, *range.second);
}

// The engine as the program is built, and its source built with other flags, against OpenSSL.
// Each run times every loop once, each run starting with the next, so that a noisy moment on
// the machine falls on all; each run's ratio is against that run's OpenSSL. The ratios are of
// the hashing thread's CPU time, which other programs' turns on its core leave out.
void EngineThroughputRows(Env& env, Table& table) {
  // Every loop on one core, so that no ratio is between two vCPUs' loads.
  bench::PinnedToCurrentCpu pin;
  const std::uint64_t bytes = kGiB / env.scale;
  std::unique_ptr<unsigned char[]> data(new unsigned char[bytes]);
  bench::FillNoise(data.get(), bytes, 1);

  struct Loop {
    std::string name;
    std::function<std::string()> digest;
    std::vector<double> seconds;  // the thread's CPU time
    std::vector<double> wall;
  };
  auto openssl = [&] {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    for (std::uint64_t i = 0; i < bytes; i += kUpdate)
      EVP_DigestUpdate(ctx, data.get() + i, kUpdate);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    return bench::HexOf(digest);
  };
  std::vector<Loop> loops;
  loops.push_back({"OpenSSL", openssl, {}, {}});
  loops.push_back({"", [&] { return bench::EngineDigest(data.get(), bytes); }, {}, {}});
  for (const bench::FlagSetEngine& set : bench::FlagSetEngines())
    loops.push_back({set.flags, [&, set] { return set.digest(data.get(), bytes); }, {}, {}});

  const std::string expected = loops[0].digest();
  for (int r = 0; r < kEngineRuns; r++) {
    for (std::size_t k = 0; k < loops.size(); k++) {
      Loop& loop = loops[(k + r) % loops.size()];
      std::string digest;
      double cpu = 0;
      loop.wall.push_back(
          bench::Seconds([&] { cpu = bench::ThreadSeconds([&] { digest = loop.digest(); }); }));
      loop.seconds.push_back(cpu);
      if (digest != expected) {
        throw std::runtime_error("engine " + loop.name + " and OpenSSL disagree: " + digest + " " +
                                 expected);
      }
    }
  }

  auto mb = [&](const std::vector<double>& seconds) { return bytes / Median(seconds) / 1e6; };
  const double mb_theirs = mb(loops[0].seconds);
  const std::string reference =
      Format("%.0f MB/s (wall %.0f MB/s; OpenSSL EVP MD5)", mb_theirs, mb(loops[0].wall));
  const std::string runs = Format(" (the thread's CPU time, median of %d)", kEngineRuns);
  for (std::size_t k = 1; k < loops.size(); k++) {
    std::vector<double> ratios;
    for (int r = 0; r < kEngineRuns; r++)
      ratios.push_back(loops[0].seconds[r] / loops[k].seconds[r]);
    const double mb_ours = mb(loops[k].seconds);
    const double ratio = mb_ours / mb_theirs;
    const double goal = k == 1 ? 1.05 : 1.0;
    const std::string figure =
        k == 1 ? "engine throughput, 1 KiB updates over " + Size(bytes) + " in memory" + runs
               : "the same, the engine's source built with " + loops[k].name + runs;
    table.Add({figure, Format("%.0f MB/s (wall %.0f MB/s)", mb_ours, mb(loops[k].wall)), reference,
               RatioWithSpread(ratio, ratios), Format("≥ %.2f×", goal) + Verdict(ratio >= goal)});
  }
}

void DigestFileRow(Env& env, Table& table) {
  const std::uint64_t bytes = kGiB / env.scale;
  const std::string path = env.temp.File("cached.bin");
  bench::CreateCachedFile(path, bytes, 2);
  bench::EnsureMainWindow();

  const std::string expected = bench::Md5sumOfFile(path);
  if (bench::DigestFileOnWorker(path) != expected) {
    throw std::runtime_error("DigestFile and md5sum disagree on " + path);
  }
  double best_ours = 0, best_theirs = 0;
  for (int r = 0; r < kRuns; r++) {
    double a = bench::Seconds([&] { bench::DigestFileOnWorker(path); });
    double b = bench::ChildSeconds({"md5sum", "-b", path});
    if (r == 0 || a < best_ours) best_ours = a;
    if (r == 0 || b < best_theirs) best_theirs = b;
  }
  const double ratio = best_ours / best_theirs;
  table.Add({"DigestFile on a " + Size(bytes) + " file in the page cache (best of 3)",
             Format("%.3f s", best_ours), Format("%.3f s (md5sum)", best_theirs),
             Format("%.3f× the time", ratio), "≤ 1.0×" + Verdict(ratio <= 1.0)});
  std::remove(path.c_str());
}

void ResidentGrowthRow(Env& env, Table& table) {
  const std::uint64_t bytes = 4 * kGiB / env.scale;
  const std::string path = env.temp.File("sparse.bin");
  bench::CreateSparseFile(path, bytes);
  bench::EnsureMainWindow();

  bench::RssSample rss = bench::SampleResident([&] { bench::DigestFileOnWorker(path); });
  const double growth_mib = (rss.peak_kib - rss.before_kib) / 1024.0;
  table.Add({"resident memory growth during a " + Size(bytes) + " DigestFile (sparse file)",
             Format("%.2f MiB", growth_mib),
             Format("VmRSS %.1f MiB before, %.1f MiB peak", rss.before_kib / 1024.0,
                    rss.peak_kib / 1024.0),
             "—", "≤ 4 MiB" + Verdict(growth_mib <= 4.0)});
  std::remove(path.c_str());
}

// Through the real window: a drop until its result line, against md5sum; two drops at once
// against one (2 cores); and how long the UI thread takes to answer meanwhile.
void DropRows(Env& env, Table& table) {
  const std::uint64_t bytes = kGiB / env.scale;
  const std::string a = env.temp.File("drop-a.bin");
  const std::string b = env.temp.File("drop-b.bin");
  bench::CreateCachedFile(a, bytes, 3);
  bench::CreateCachedFile(b, bytes, 4);
  // One drop and md5sum take turns; beside the time, the CPU each spent (the drop's: every
  // thread of this process, the UI thread's included), which shows where the time went.
  std::vector<double> md5sum, md5sum_cpu, drop, drop_cpu, ratios;
  for (int r = 0; r < kDropRuns; r++) {
    double cpu = 0;
    md5sum.push_back(bench::ChildSeconds({"md5sum", "-b", a}, &cpu));
    md5sum_cpu.push_back(cpu);
    const double before = bench::ProcessCpuSeconds();
    drop.push_back(bench::DropUntilLine(a));
    drop_cpu.push_back(bench::ProcessCpuSeconds() - before);
    ratios.push_back(drop.back() / md5sum.back());
  }
  const double drop_ratio = Median(drop) / Median(md5sum);
  table.Add({Format("drop of a %s file in the page cache until its result line (median of %d)",
                    Size(bytes).c_str(), kDropRuns),
             Format("%.3f s (CPU %.3f s)", Median(drop), Median(drop_cpu)),
             Format("%.3f s (CPU %.3f s; md5sum)", Median(md5sum), Median(md5sum_cpu)),
             RatioWithSpread(drop_ratio, ratios) + " the time",
             "≤ 0.93×" + Verdict(drop_ratio <= 0.93)});
  bench::DropTimes t = bench::MeasureDrops(a, b, kRuns);
  const double two_ratio = t.two_together_s / t.one_alone_s;
  table.Add({"two " + Size(bytes) + " files dropped together until both lines",
             Format("%.3f s", t.two_together_s), Format("%.3f s (one alone)", t.one_alone_s),
             Format("%.3f×", two_ratio), "≤ 1.1×" + Verdict(two_ratio <= 1.1)});
  table.Add(
      {"UI thread's event latency during the two digests, p99", Format("%.2f ms", t.latency_p99_ms),
       Format("max %.2f ms over %ld events posted every 4 ms", t.latency_max_ms, t.latency_samples),
       "—", "≤ 16 ms" + Verdict(t.latency_p99_ms <= 16.0)});
  std::remove(a.c_str());
  std::remove(b.c_str());
}

// The load average over the last minute, as /proc/loadavg gives it (-1 when it cannot be read).
double LoadAverage() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

// A file that is no longer in memory, as after a download or a copy. A cold digest can go no
// faster than the slower of two limits, both measured here on the same file in the same run:
// the disk (the file read cold by dd with 1 MiB reads, nothing hashed) and the hash (the drop
// of the file while it is in the page cache). Each run takes them, the cold drop, the cold
// DigestFile and md5sum cold in turn, the file's pages dropped before each cold one, so that a
// busy moment on the machine falls on all; each run's ratio is against that run's limit.
void ColdRows(Env& env, Table& table) {
  const std::uint64_t bytes = 2 * kGiB / env.scale;
  const std::string path = env.temp.File("cold.bin");
  bench::CreateCachedFile(path, bytes, 5);
  const std::string file = "a " + Size(bytes) + " file not in the page cache";
  const double cached = bench::DropFromPageCache(path);
  if (cached < 0 || cached > 0.01) {
    table.Add(
        {file, "skipped", "the file could not be dropped from the page cache", "—", "≤ 1.08×"});
    std::remove(path.c_str());
    return;
  }
  bench::EnsureMainWindow();
  const std::string expected = bench::Md5sumOfFile(path);
  std::vector<double> disk, warm, drops, ours, theirs, drop_ratios, file_ratios;
  double worst_cached = 0;
  auto cold = [&](const std::function<void()>& fn) {
    worst_cached = std::max(worst_cached, bench::DropFromPageCache(path));
    return bench::Seconds(fn);
  };
  const double load_before = LoadAverage();
  for (int r = 0; r < kColdRuns; r++) {
    // The disk's read leaves the whole file in the page cache for the cached drop.
    disk.push_back(cold([&] {
      bench::ChildSeconds({"dd", "if=" + path, "of=/dev/null", "bs=1M", "status=none"});
    }));
    warm.push_back(bench::DropUntilLine(path));
    drops.push_back(cold([&] { bench::DropUntilLine(path); }));
    std::string digest;
    ours.push_back(cold([&] { digest = bench::DigestFileOnWorker(path); }));
    if (digest != expected) throw std::runtime_error("DigestFile and md5sum disagree on " + path);
    theirs.push_back(cold([&] { bench::ChildSeconds({"md5sum", "-b", path}); }));
    const double limit = std::max(disk.back(), warm.back());
    drop_ratios.push_back(drops.back() / limit);
    file_ratios.push_back(ours.back() / limit);
  }
  const double load_after = LoadAverage();
  const double limit = std::max(Median(disk), Median(warm));
  const std::string reference = Format(
      "%.3f s, the slower of the disk's cold read (dd, 1 MiB reads: %.3f s) and the "
      "cached drop (%.3f s); md5sum cold %.3f s (%.3f×); %.1f%% of the file cached at "
      "most; load %.1f–%.1f",
      limit, Median(disk), Median(warm), Median(theirs), Median(theirs) / limit, worst_cached * 100,
      load_before, load_after);
  const std::string runs = Format(" (median of %d)", kColdRuns);
  const double drop_ratio = Median(drops) / limit;
  table.Add({"drop of " + file + " until its result line" + runs, Format("%.3f s", Median(drops)),
             reference, RatioWithSpread(drop_ratio, drop_ratios) + " the time",
             "≤ 1.08×" + Verdict(drop_ratio <= 1.08)});
  const double file_ratio = Median(ours) / limit;
  table.Add({"DigestFile on " + file + runs, Format("%.3f s", Median(ours)), reference,
             RatioWithSpread(file_ratio, file_ratios) + " the time",
             "≤ 1.08×" + Verdict(file_ratio <= 1.08)});
  std::remove(path.c_str());
}

// A session of 10,000 result lines, each through a string job as a press of the button
// starts it: the last lines cost what the first did, and memory grows by the lines alone.
void ResultListRows(Env& env, Table& table) {
  const int lines = static_cast<int>(10000 / env.scale);
  const int block = 100;
  bench::ResultListTimes t = bench::MeasureResultList(lines, block);
  const double ratio = t.last_cpu_ms / t.first_cpu_ms;
  table.Add({Format("adding result line %d–%d of a session: the UI thread's time per line "
                    "(string job, pressed until shown)",
                    lines - block + 1, lines),
             Format("%.3f ms (wall %.3f ms)", t.last_cpu_ms, t.last_wall_ms),
             Format("%.3f ms (wall %.3f ms) at lines 1–%d", t.first_cpu_ms, t.first_wall_ms, block),
             Format("%.2f×", ratio), "≤ 1.5×" + Verdict(ratio <= 1.5)});
  const double growth = t.heap_growth_kib / double(t.direct_heap_kib);
  table.Add(
      {Format("heap growth over the %d-line session (%.2f MiB of text shown, %.0f B a "
              "line held)",
              lines, t.text_kib / 1024.0, t.heap_growth_kib * 1024.0 / lines),
       Format("%.2f MiB (VmRSS %+.2f MiB)", t.heap_growth_kib / 1024.0, t.rss_growth_kib / 1024.0),
       Format("%.2f MiB (the same lines added without jobs)", t.direct_heap_kib / 1024.0),
       Format("%.2f×", growth), "≤ 1.1×" + Verdict(growth <= 1.1)});
}

// Ten million characters pasted into the string box: the window's answers while it holds
// them, and the memory it takes until their line is shown.
void LongStringRows(Env& env, Table& table) {
  const int characters = static_cast<int>(10000000 / env.scale);
  bench::LongStringTimes t = bench::MeasureLongString(env.self.c_str(), characters);
  if (t.line_shown && !t.line_whole)
    throw std::runtime_error("the long string's line is not whole");
  const bool met = t.focused_p99_ms <= 250 && t.elsewhere_p99_ms <= 50;
  table.Add(
      {Format("a %d-character string pasted into the string box: event latency p99, box "
              "focused / focus elsewhere",
              characters),
       Format("%.1f ms / %.1f ms", t.focused_p99_ms, t.elsewhere_p99_ms),
       Format("%ld events posted every 4 ms in each, keys and repaints every 20 ms", t.samples),
       "—", "≤ 250 ms / ≤ 50 ms" + Verdict(met)});
  if (t.line_shown) {
    const bool line_met = t.line_focused_p99_ms <= 250 && t.line_elsewhere_p99_ms <= 50;
    table.Add({"the same, with its result line in the list: box focused / list focused",
               Format("%.1f ms / %.1f ms", t.line_focused_p99_ms, t.line_elsewhere_p99_ms),
               Format("%ld events in each; in the list the keys move the caret in the line; "
                      "the longest delay from 计算 until the line is shown: %.0f ms",
                      t.line_samples, t.adding_max_ms),
               "—", "≤ 250 ms / ≤ 50 ms" + Verdict(line_met)});
  }
  // The single worst freeze, against the figures before the string box held one whole text
  // (paste 1.2–1.9 s, 计算 1.6 s on a real X display).
  const bool freeze_met = t.paste_max_ms <= 1900 && t.line_shown && t.adding_max_ms <= 1600;
  table.Add(
      {"the same string: the UI thread's longest delay around its paste (Ctrl+V) / from 计算 "
       "until its line is shown",
       Format("%.0f ms / %.0f ms", t.paste_max_ms, t.adding_max_ms),
       "events posted every 4 ms from before the key or the press until 0.5 s after", "—",
       "≤ 1900 ms / ≤ 1600 ms" + Verdict(freeze_met)});
  const double peak_mb = t.peak_line_kib * 1024.0 / 1e6;
  env.long_string_figures = Format("%.1f ms / %.1f ms", t.focused_p99_ms, t.elsewhere_p99_ms);
  if (t.line_shown)
    env.long_string_line_figures =
        Format("%.1f ms / %.1f ms", t.line_focused_p99_ms, t.line_elsewhere_p99_ms);
  env.long_string_peak = Format("%.0f MB", peak_mb);
  table.Add({t.line_shown ? "the same string: peak memory (VmHWM) until its result line is shown "
                            "and copied from the list whole"
                          : "the same string: peak memory (VmHWM); its line NOT shown within 60 s",
             Format("%.0f MB", peak_mb),
             Format("%.0f MB while it sits in the box, %.0f MB before the paste",
                    t.peak_box_kib * 1024.0 / 1e6, t.before_kib * 1024.0 / 1e6),
             "—", "≤ 300 MB" + Verdict(t.line_shown && peak_mb <= 300)});
}

}  // namespace

// The same string in the Windows build's string box, under Wine.
void Win32LongStringRows(Env& env, Table& table) {
  bench::Win32LongStringRows(env.win32, static_cast<int>(10000000 / env.scale),
                             env.long_string_figures, env.long_string_line_figures,
                             env.long_string_peak, table);
}

// The Windows build's drop and engine, from one run under Wine.
void Win32Rows(Env& env, Table& table) {
  bench::Win32Rows(env.win32, env.Wants("Win32Drop"), env.Wants("Win32Cold"),
                   env.Wants("Win32Engine"), env.scale, env.temp, table);
}

int main(int argc, char** argv) {
  Env env;
  env.self = argv[0];
  const std::string kChild = "--long-string-child=";
  if (argc == 2 && std::strncmp(argv[1], kChild.c_str(), kChild.size()) == 0) {
    try {
      return bench::LongStringChild(std::atoi(argv[1] + kChild.size()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "long-string run failed: %s\n", e.what());
      return 1;
    }
  }
  const std::string kFilter = "--benchmark_filter=";
  const std::string kWin32 = "--win32-bench=", kWin32Skip = "--win32-skip=";
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      env.scale = 16;
    } else if (std::strncmp(argv[i], kFilter.c_str(), kFilter.size()) == 0) {
      try {
        env.filter = std::regex(argv[i] + kFilter.size());
      } catch (const std::regex_error& e) {
        std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
        return 2;
      }
    } else if (std::strncmp(argv[i], kWin32.c_str(), kWin32.size()) == 0) {
      env.win32.exe = argv[i] + kWin32.size();
    } else if (std::strncmp(argv[i], kWin32Skip.c_str(), kWin32Skip.size()) == 0) {
      env.win32 = {{}, argv[i] + kWin32Skip.size()};
    } else {
      std::fprintf(stderr,
                   "usage: %s [--quick] [--benchmark_filter=REGEX] [--win32-bench=EXE | "
                   "--win32-skip=WHY]\n",
                   argv[0]);
      return 2;
    }
  }

  // Each row measures one figure (or a few) and adds it to the table.
  // A row runs when one of its names matches; the Windows rows share one start of Wine.
  struct NamedRow {
    std::vector<const char*> names;
    std::function<void(Env&, Table&)> run;
  };
  const std::vector<NamedRow> rows = {
      {{"Md5Engine"}, EngineThroughputRows},
      {{"DigestFile"}, DigestFileRow},
      {{"DigestFileMemory"}, ResidentGrowthRow},
      {{"Drops"}, DropRows},
      {{"ResultList"}, ResultListRows},
      {{"LongString"}, LongStringRows},
      {{"Win32LongString"}, Win32LongStringRows},
      {{"Win32Drop", "Win32Cold", "Win32Engine"}, Win32Rows},
      {{"Cold"}, ColdRows},
  };

  Table table;
  try {
    for (const auto& row : rows) {
      if (std::any_of(row.names.begin(), row.names.end(),
                      [&](const char* name) { return env.Wants(name); }))
        row.run(env, table);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  if (env.scale != 1)
    std::printf("(quick run: data sizes divided by %llu)\n\n",
                static_cast<unsigned long long>(env.scale));
  std::fputs(table.Markdown().c_str(), stdout);
  return 0;
}
