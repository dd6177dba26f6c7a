// A long session's result list: what adding a line costs near its 10,000th line against its
// first, and whether memory grows by anything but the lines.
#pragma once

namespace bench {

struct ResultListTimes {
  int lines;  // lines in the session
  int block;  // lines timed at each end
  // Per line, at lines 1 to block (in two fresh lists, one timed right after the last lines,
  // so both see the machine's load then) and over the session's last block: the UI
  // thread's processor time, and the median wall time from the press until the line shows.
  double first_cpu_ms;
  double last_cpu_ms;
  double first_wall_ms;
  double last_wall_ms;
  long text_kib;         // the bytes of the lines shown, line breaks included
  long heap_growth_kib;  // allocated and not freed after the session, against before
  long rss_growth_kib;   // VmRSS, the same way
  long direct_heap_kib;  // the same lines added to the list on the UI thread, no jobs
};

// Runs a session of lines string jobs through the real main window: each line's string set
// in the string box, the compute button pressed, and the message loop run until it shows.
ResultListTimes MeasureResultList(int lines, int block);

}  // namespace bench
