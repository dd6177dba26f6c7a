// A string of ten million characters pasted into the string box: how long the UI thread
// takes to answer while the box holds it, with the box focused and with the focus elsewhere,
// then the same once its line is in the list (the focus elsewhere being the list's, its caret
// moving in the line), and the process's peak memory until the line is shown and copied whole
// from the list. Measured in a fresh process of the benchmark, whose peak is its own.
#pragma once

namespace bench {

struct LongStringTimes {
  int characters;
  double focused_p99_ms;
  double elsewhere_p99_ms;
  long samples;        // probes in each of the two phases, at least
  long before_kib;     // VmRSS with the windows shown, before the paste
  long peak_box_kib;   // VmHWM while the string sits in the box, before it is hashed
  long peak_line_kib;  // VmHWM once its line is shown, and copied from the list, too
  bool line_shown;     // the line was shown within a minute (else peak_line_kib is so far)
  bool line_whole;     // the line, and its copy from the list, hold the digest and the string
  double line_focused_p99_ms;    // with the line shown: the box focused
  double line_elsewhere_p99_ms;  // with the line shown: the list focused
  long line_samples;
  double adding_max_ms;  // the longest delay from the press of 计算 until the line is shown
  double paste_max_ms;   // the longest delay around the paste (Ctrl+V) of the string
};

// Runs exe (this benchmark) with --long-string-child and reads its figures.
LongStringTimes MeasureLongString(const char* exe, int characters);
// The child's side: prints the figures on stdout. Returns the process's exit code.
int LongStringChild(int characters);

}  // namespace bench
