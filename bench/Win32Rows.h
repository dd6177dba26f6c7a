// The Windows build's rows, measured under Wine in the same run as their Linux references: a
// drop on the Windows program's main window against md5sum, the same drop of a file not in the
// page cache against the slower of the disk and the cached drop, and the Windows build's engine
// against the Linux build's.
#pragma once

#include <cstdint>
#include <string>

#include "bench/BenchSupport.h"

namespace bench {

struct Win32Setup {
  std::string exe;          // quillmere_win32_bench.exe; empty: the rows are skipped
  std::string skip_reason;  // why the rows are skipped when exe is empty
};

// Adds the rows asked for (drop, cold, engine) to table, each "skipped (why)" when Wine or the
// binary is missing. Data sizes are divided by scale. Throws when a digest disagrees.
void Win32Rows(const Win32Setup& setup, bool drop, bool cold, bool engine, std::uint64_t scale,
               const TempDir& temp, Table& table);

// The LongString rows for the Windows build: the same string pasted into the Windows program's
// string box under Wine, in a Wine process of its own (the peak memory is its own), each figure
// beside the Linux build's from this run (linux_figures; empty when that row did not run).
// Throws when the line or a copy of it is not the string's digest and the string.
void Win32LongStringRows(const Win32Setup& setup, int characters, const std::string& linux_figures,
                         const std::string& linux_line_figures, const std::string& linux_peak,
                         Table& table);

}  // namespace bench
