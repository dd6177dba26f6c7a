// Rows measured through the real main window: a drop until its result line appears, two
// drops at once, and the message loop's latency meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct DropTimes {
  double one_alone_s;     // one file dropped, until its result line
  double two_together_s;  // two files dropped at once, until both lines
  double latency_p99_ms;  // UI thread's event latency during the two digests
  double latency_max_ms;
  long latency_samples;
};

// Drops a and b (files of equal size) on the main window as a file manager does and waits on
// the message loop for the result lines; best of runs for each figure.
DropTimes MeasureDrops(const std::string& a, const std::string& b, int runs);

// Drops path on the main window once and returns the seconds until its result line.
double DropUntilLine(const std::string& path);

}  // namespace bench
