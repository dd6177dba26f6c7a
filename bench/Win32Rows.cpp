#include "bench/Win32Rows.h"

#include <openssl/evp.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr int kRuns = 3;

std::string Size(std::uint64_t bytes) {
  return bytes >= kGiB ? Format("%.3g GiB", double(bytes) / kGiB)
                       : Format("%.3g MiB", double(bytes) / kMiB);
}

std::string Verdict(bool met) { return met ? " (met)" : " (NOT met)"; }

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What Wine names a Unix path by: its drive Z: is the Unix root.
std::string WinePath(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

struct WineRun {
  std::map<std::string, std::string> values;  // the binary's key=value lines
  std::string failure;                        // why the run failed; empty when it did not
};

// The Windows bench binary, started once under Wine (bench/windows/run-under-wine.sh).
WineRun RunUnderWine(const std::string& exe, const std::vector<std::string>& args) {
  std::string command = "bash " + Quote(QM_SOURCE_DIR "/bench/windows/run-under-wine.sh");
  command += " " + Quote(exe);
  for (const std::string& a : args) command += " " + Quote(a);
  WineRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    run.failure = "could not start " + command;
    return run;
  }
  char line[8192];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const std::size_t eq = s.find('=');
    if (eq != std::string::npos) run.values[s.substr(0, eq)] = s.substr(eq + 1);
  }
  const int status = ::pclose(pipe);
  if (run.values.count("error")) {
    run.failure = run.values["error"];
  } else if (status != 0) {
    run.failure = WIFEXITED(status) ? Format("exit status %d under Wine", WEXITSTATUS(status))
                                    : std::string("ended by a signal under Wine");
  }
  return run;
}

std::string OpenSslMd5(const unsigned char* data, std::uint64_t len) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!EVP_Digest(data, static_cast<std::size_t>(len), digest, &n, EVP_md5(), nullptr))
    throw std::runtime_error("OpenSSL's MD5 failed");
  return HexOf(digest);
}

}  // namespace

void Win32Rows(const Win32Setup& setup, bool drop, bool engine, std::uint64_t scale,
               const TempDir& temp, Table& table) {
  const std::uint64_t bytes = kGiB / scale;
  const std::string drop_figure = "Windows build under Wine: drop of a " + Size(bytes) +
                                  " file in the page cache until its result line (best of 3)";
  const std::string engine_figure =
      "Windows build under Wine: engine throughput, 1 KiB updates over " + Size(bytes) +
      " in memory (best of 3)";
  // Rows without a figure: skipped (no verdict), or failed (not met).
  auto not_measured = [&](const std::string& what, const std::string& verdict = "") {
    if (drop) table.Add({drop_figure, what, "md5sum", "—", "≤ 1.1×" + verdict});
    if (engine)
      table.Add({engine_figure, what, "the Linux build's engine", "—", "≥ 0.95×" + verdict});
  };
  if (!drop && !engine) return;
  if (setup.exe.empty()) return not_measured("skipped (" + setup.skip_reason + ")");

  // The Linux references, right before the Windows run.
  const std::string path = temp.File("win32-drop.bin");
  std::string file_digest;
  double md5sum = 0;
  if (drop) {
    CreateCachedFile(path, bytes, 6);
    file_digest = Md5sumOf(path);
    for (int r = 0; r < kRuns; r++) {
      double s = ChildSeconds({"md5sum", "-b", path});
      if (r == 0 || s < md5sum) md5sum = s;
    }
  }
  std::string data_digest;
  double linux_engine = 0;
  if (engine) {
    // The bytes the Windows binary makes too: the Md5Engine row's.
    std::unique_ptr<unsigned char[]> data(new unsigned char[bytes]);
    FillNoise(data.get(), bytes, 1);
    data_digest = OpenSslMd5(data.get(), bytes);
    for (int r = 0; r < kRuns; r++) {
      std::string digest;
      double s = Seconds([&] { digest = EngineDigest(data.get(), bytes); });
      if (digest != data_digest)
        throw std::runtime_error("the engine and OpenSSL disagree: " + digest + " " + data_digest);
      if (r == 0 || s < linux_engine) linux_engine = s;
    }
  }

  std::vector<std::string> args = {Format("--runs=%d", kRuns)};
  if (drop) args.push_back("--drop=" + WinePath(path));
  if (engine) args.push_back(Format("--engine-bytes=%llu", static_cast<unsigned long long>(bytes)));
  WineRun run = RunUnderWine(setup.exe, args);
  if (drop) std::remove(path.c_str());
  if (run.values.count("skipped")) return not_measured("skipped (" + run.values["skipped"] + ")");
  std::vector<std::string> needed;
  if (drop) needed.insert(needed.end(), {"drop_seconds", "drop_digest"});
  if (engine) needed.insert(needed.end(), {"engine_seconds", "engine_digest"});
  for (const std::string& key : needed) {
    if (run.failure.empty() && !run.values.count(key)) run.failure = "no " + key + " in its output";
  }
  if (!run.failure.empty()) return not_measured("failed (" + run.failure + ")", Verdict(false));

  if (drop) {
    if (run.values["drop_digest"] != file_digest)
      throw std::runtime_error("the Windows build's drop and md5sum disagree: " +
                               run.values["drop_digest"] + " " + file_digest);
    const double seconds = std::stod(run.values["drop_seconds"]);
    const double ratio = seconds / md5sum;
    table.Add({drop_figure, Format("%.3f s", seconds), Format("%.3f s (md5sum)", md5sum),
               Format("%.3f× the time", ratio), "≤ 1.1×" + Verdict(ratio <= 1.1)});
  }
  if (engine) {
    if (run.values["engine_digest"] != data_digest)
      throw std::runtime_error("the Windows build's engine and OpenSSL disagree: " +
                               run.values["engine_digest"] + " " + data_digest);
    const double seconds = std::stod(run.values["engine_seconds"]);
    const double ratio = linux_engine / seconds;
    table.Add({engine_figure, Format("%.0f MB/s", bytes / seconds / 1e6),
               Format("%.0f MB/s (the Linux build's engine)", bytes / linux_engine / 1e6),
               Format("%.3f×", ratio), "≥ 0.95×" + Verdict(ratio >= 0.95)});
  }
}

}  // namespace bench
