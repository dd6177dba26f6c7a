#include "bench/Win32Rows.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/CpuPin.h"

namespace bench {
namespace {

constexpr int kRuns = 5;

// What Wine names a Unix path by: its drive Z: is the Unix root.
std::string WinePath(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The Windows bench binary, started once under Wine (bench/windows/run-under-wine.sh) and
// given one command at a time, so that its runs alternate with the Linux references.
class WineSession {
 public:
  explicit WineSession(const std::string& exe) {
    // A binary that ended early must not end the benchmark when it is written to.
    std::signal(SIGPIPE, SIG_IGN);
    int to_child[2], from_child[2];
    // Close-on-exec: the script holds only its own ends, as its standard input and output.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    testing_support::ChildCommand command;
    command.argv = {"bash", QM_SOURCE_DIR "/bench/windows/run-under-wine.sh", exe};
    command.search_path = true;
    command.stdin_fd = to_child[0];
    command.stdout_fd = from_child[1];
    pid_ = testing_support::StartChild(command);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (pid_ < 0) {
      ::close(to_child[1]);
      ::close(from_child[0]);
      failure_ = "fork failed";
      return;
    }
    in_ = ::fdopen(to_child[1], "w");
    out_ = ::fdopen(from_child[0], "r");
    // Wine's start-up, done before anything is measured beside it.
    values_ = Answer("ready");
  }
  ~WineSession() { Close(); }
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // Why the session cannot be used (it has ended); empty while it can.
  const std::string& Failure() const { return failure_; }
  // The script's reason when Wine, Xvfb or the binary is missing; empty otherwise.
  std::string Skipped() const {
    auto it = values_.find("skipped");
    return it == values_.end() ? std::string() : it->second;
  }

  // Sends one command; its key=value answers, or none when the session failed.
  std::map<std::string, std::string> Run(const std::string& command) {
    if (!failure_.empty()) return {};
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
    return Answer("ok");
  }

  // Ends the binary (end of its input) and waits for Wine to go.
  void Close() {
    if (pid_ <= 0) return;
    if (in_) std::fclose(in_);
    in_ = nullptr;
    char line[8192];
    while (out_ && std::fgets(line, sizeof line, out_)) {
    }
    if (out_) std::fclose(out_);
    out_ = nullptr;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (failure_.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      failure_ = "the Windows bench did not end cleanly under Wine";
  }

 private:
  // Reads key=value lines until the line end_line; a failure when the output ends first.
  std::map<std::string, std::string> Answer(const std::string& end_line) {
    std::map<std::string, std::string> values;
    char line[8192];
    while (std::fgets(line, sizeof line, out_)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (s == end_line) return values;
      const std::size_t eq = s.find('=');
      if (eq != std::string::npos) values[s.substr(0, eq)] = s.substr(eq + 1);
      if (values.count("skipped") || values.count("error")) break;
    }
    failure_ = values.count("error")     ? values["error"]
               : values.count("skipped") ? "skipped"
                                         : "its output ended under Wine";
    return values;
  }

  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::string failure_;
  std::map<std::string, std::string> values_;
};

std::string OpenSslMd5(const unsigned char* data, std::uint64_t len) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!EVP_Digest(data, static_cast<std::size_t>(len), digest, &n, EVP_md5(), nullptr))
    throw std::runtime_error("OpenSSL's MD5 failed");
  return HexOf(digest);
}

}  // namespace

void Win32Rows(const Win32Setup& setup, bool drop, bool cold, bool engine, std::uint64_t scale,
               const TempDir& temp, Table& table) {
  const std::uint64_t bytes = kGiB / scale;
  const std::string drop_figure = "Windows build under Wine: drop of a " + Size(bytes) +
                                  " file in the page cache until its result line (best of 5)";
  const std::string engine_figure =
      "Windows build under Wine: engine throughput, 1 KiB updates over " + Size(bytes) +
      " in memory (best of 5, both on one core)";
  const std::uint64_t cold_bytes = 2 * kGiB / scale;
  const std::string cold_figure = Format(
      "Windows build under Wine: drop of a %s file not in the page cache until its result line "
      "(median of %d)",
      Size(cold_bytes).c_str(), kRuns);
  // Rows without a figure: skipped (no verdict), or failed (not met).
  auto not_measured = [&](const std::string& what, const std::string& verdict = "") {
    if (drop) table.Add({drop_figure, what, "md5sum", "—", "≤ 1.1×" + verdict});
    if (cold)
      table.Add({cold_figure, what, "the slower of the disk and the cached drop", "—",
                 "≤ 1.08×" + verdict});
    if (engine)
      table.Add({engine_figure, what, "the Linux build's engine", "—", "≥ 1.0×" + verdict});
  };
  if (!drop && !cold && !engine) return;
  if (setup.exe.empty()) return not_measured("skipped (" + setup.skip_reason + ")");

  WineSession wine(setup.exe);
  if (!wine.Skipped().empty()) return not_measured("skipped (" + wine.Skipped() + ")");
  if (!wine.Failure().empty())
    return not_measured("failed (" + wine.Failure() + ")", Verdict(false));

  // Each run of the Windows build right after a run of its Linux reference, so that a busy
  // moment on the machine falls on both.
  const std::string path = temp.File("win32-drop.bin");
  std::string file_digest;
  std::unique_ptr<unsigned char[]> data;
  std::string data_digest;
  if (drop) {
    CreateCachedFile(path, bytes, 6);
    file_digest = Md5sumOfFile(path);
  }
  if (engine) {
    // The bytes the Windows binary makes too: the Md5Engine row's.
    data.reset(new unsigned char[bytes]);
    FillNoise(data.get(), bytes, 1);
    data_digest = OpenSslMd5(data.get(), bytes);
  }
  double md5sum = 0, windows_drop = 0, linux_engine = 0, windows_engine = 0;
  auto best = [](int r, double s, double& best_so_far) {
    if (r == 0 || s < best_so_far) best_so_far = s;
  };
  auto check = [](const std::string& what, const std::string& got, const std::string& want) {
    if (got != want) throw std::runtime_error(what + " disagree: " + got + " " + want);
  };
  for (int r = 0; drop && r < kRuns && wine.Failure().empty(); r++) {
    best(r, ChildSeconds({"md5sum", "-b", path}), md5sum);
    auto answer = wine.Run("drop " + WinePath(path));
    if (!wine.Failure().empty()) break;
    check("the Windows build's drop and md5sum", answer["drop_digest"], file_digest);
    best(r, std::stod(answer["drop_seconds"]), windows_drop);
  }
  // A file no longer in memory, as the Cold rows take it: each run the disk's own cold read (dd,
  // 1 MiB reads), the Windows build's drop of the file then in the page cache, and its drop of
  // the file dropped from the page cache again; each run's ratio against that run's limit.
  std::vector<double> disk, warm, colds, cold_ratios;
  double worst_cached = 0;
  const std::string cold_path = temp.File("win32-cold.bin");
  std::string cold_digest;
  if (cold && wine.Failure().empty()) {
    CreateCachedFile(cold_path, cold_bytes, 7);
    cold_digest = Md5sumOfFile(cold_path);
  }
  for (int r = 0; cold && r < kRuns && wine.Failure().empty(); r++) {
    worst_cached = std::max(worst_cached, DropFromPageCache(cold_path));
    disk.push_back(ChildSeconds({"dd", "if=" + cold_path, "of=/dev/null", "bs=1M", "status=none"}));
    auto answer = wine.Run("drop " + WinePath(cold_path));
    if (!wine.Failure().empty()) break;
    check("the Windows build's drop and md5sum", answer["drop_digest"], cold_digest);
    warm.push_back(std::stod(answer["drop_seconds"]));
    worst_cached = std::max(worst_cached, DropFromPageCache(cold_path));
    answer = wine.Run("drop " + WinePath(cold_path));
    if (!wine.Failure().empty()) break;
    check("the Windows build's drop and md5sum", answer["drop_digest"], cold_digest);
    colds.push_back(std::stod(answer["drop_seconds"]));
    cold_ratios.push_back(colds.back() / std::max(disk.back(), warm.back()));
  }
  if (cold) std::remove(cold_path.c_str());
  // After the drops: the Windows side's UI thread stays on the core it is pinned to.
  for (int r = 0; engine && r < kRuns && wine.Failure().empty(); r++) {
    // Both engines on the core this thread is on: the Windows one pins its thread there too.
    PinnedToCurrentCpu pin;
    std::string digest;
    best(r, Seconds([&] { digest = EngineDigest(data.get(), bytes); }), linux_engine);
    check("the engine and OpenSSL", digest, data_digest);
    auto answer =
        wine.Run(Format("engine %llu %d", static_cast<unsigned long long>(bytes), pin.Cpu()));
    if (!wine.Failure().empty()) break;
    check("the Windows build's engine and OpenSSL", answer["engine_digest"], data_digest);
    best(r, std::stod(answer["engine_seconds"]), windows_engine);
  }
  wine.Close();
  if (drop) std::remove(path.c_str());
  if (!wine.Failure().empty())
    return not_measured("failed (" + wine.Failure() + ")", Verdict(false));

  if (drop) {
    const double ratio = windows_drop / md5sum;
    table.Add({drop_figure, Format("%.3f s", windows_drop), Format("%.3f s (md5sum)", md5sum),
               Format("%.3f× the time", ratio), "≤ 1.1×" + Verdict(ratio <= 1.1)});
  }
  if (cold && !colds.empty()) {
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    const double limit = std::max(median(disk), median(warm));
    const double ratio = median(colds) / limit;
    const auto spread = std::minmax_element(cold_ratios.begin(), cold_ratios.end());
    table.Add({cold_figure, Format("%.3f s", median(colds)),
               Format("%.3f s, the slower of the disk's cold read (dd, 1 MiB reads: %.3f s) and "
                      "the Windows build's cached drop (%.3f s); %.1f%% of the file cached at most",
                      limit, median(disk), median(warm), worst_cached * 100),
               Format("%.3f× (%.3f–%.3f) the time", ratio, *spread.first, *spread.second),
               "≤ 1.08×" + Verdict(ratio <= 1.08)});
  }
  if (engine) {
    const double ratio = linux_engine / windows_engine;
    table.Add({engine_figure, Format("%.0f MB/s", bytes / windows_engine / 1e6),
               Format("%.0f MB/s (the Linux build's engine)", bytes / linux_engine / 1e6),
               Format("%.3f×", ratio), "≥ 1.0×" + Verdict(ratio >= 1.0)});
  }
}

void Win32LongStringRows(const Win32Setup& setup, int characters, const std::string& linux_figures,
                         const std::string& linux_line_figures, const std::string& linux_peak,
                         Table& table) {
  const std::string figure = Format(
      "Windows build under Wine: a %d-character string pasted into the string box: event "
      "latency p99, box focused / focus elsewhere",
      characters);
  const std::string line_figure =
      "Windows build under Wine: the same, with its result line in the list: box focused / list "
      "focused";
  const std::string peak_figure =
      "Windows build under Wine: the same string: peak memory (peak working set) until its "
      "result line is shown and copied from the list whole";
  auto not_measured = [&](const std::string& what, const std::string& verdict = "") {
    table.Add({figure, what, linux_figures, "—", "≤ 250 ms / ≤ 50 ms" + verdict});
    table.Add({peak_figure, what, linux_peak, "—", "≤ 300 MB" + verdict});
  };
  if (setup.exe.empty()) return not_measured("skipped (" + setup.skip_reason + ")");
  WineSession wine(setup.exe);
  if (!wine.Skipped().empty()) return not_measured("skipped (" + wine.Skipped() + ")");
  auto answer = wine.Run(Format("long %d", characters));
  wine.Close();
  if (!wine.Failure().empty())
    return not_measured("failed (" + wine.Failure() + ")", Verdict(false));

  std::string text;
  for (int i = 0; static_cast<int>(text.size()) < characters; i++) text += std::to_string(i) + ",";
  text.resize(static_cast<std::size_t>(characters));
  const std::string digest =
      OpenSslMd5(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (answer["long_digest"] != digest)
    throw std::runtime_error("the Windows build's long string line and OpenSSL disagree: " +
                             answer["long_digest"] + " " + digest);
  if (answer["long_line_whole"] != "1" || answer["long_copies_whole"] != "1")
    throw std::runtime_error("the Windows build's long string line, or a copy of it, is not whole");

  const double focused = std::stod(answer["long_focused_ms"]);
  const double elsewhere = std::stod(answer["long_elsewhere_ms"]);
  const double line_focused = std::stod(answer["long_line_focused_ms"]);
  const double line_elsewhere = std::stod(answer["long_line_elsewhere_ms"]);
  const double adding = std::stod(answer["long_adding_max_ms"]);
  const double added = std::stod(answer["long_added_s"]);
  const double peak_mb = std::stod(answer["long_peak_line_kib"]) * 1024.0 / 1e6;
  table.Add({figure, Format("%.1f ms / %.1f ms", focused, elsewhere),
             linux_figures.empty()
                 ? Format("%s events posted every 4 ms in each", answer["long_samples"].c_str())
                 : linux_figures + " (the Linux build)",
             "—", "≤ 250 ms / ≤ 50 ms" + Verdict(focused <= 250 && elsewhere <= 50)});
  table.Add(
      {line_figure, Format("%.1f ms / %.1f ms", line_focused, line_elsewhere),
       Format(
           "%s%s events in each; the longest delay from 计算 until the line is shown: "
           "%.0f ms, the line and the job done %.2f s after the press",
           linux_line_figures.empty() ? "" : (linux_line_figures + " (the Linux build); ").c_str(),
           answer["long_line_samples"].c_str(), adding, added),
       "—",
       "≤ 250 ms / ≤ 50 ms; ≤ 2 s" +
           Verdict(line_focused <= 250 && line_elsewhere <= 50 && adding <= 2000)});
  table.Add({peak_figure, Format("%.0f MB", peak_mb),
             Format("%.0f MB while it sits in the box, %.0f MB before the paste%s",
                    std::stod(answer["long_peak_box_kib"]) * 1024.0 / 1e6,
                    std::stod(answer["long_before_kib"]) * 1024.0 / 1e6,
                    linux_peak.empty() ? "" : ("; " + linux_peak + " (the Linux build)").c_str()),
             "—", "≤ 300 MB" + Verdict(peak_mb <= 300)});
}

}  // namespace bench
