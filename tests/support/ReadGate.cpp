/*
 * Installs a read function into TFileStream's seam. For each read, it looks up the file by device
 * and inode in a process-wide rule table, under one mutex. It then either parks the reader on a
 * condition variable until the rule is released, or cuts the read short at a failure offset. Hold,
 * HoldFrom, FailFrom and Release edit the rules by path, and Waiting tells whether a reader is
 * parked. The destructor frees every parked reader, waits until none is left, clears the rules and
 * puts the system read back.
 */
#include "tests/support/ReadGate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "platform/FileStream.h"

namespace testing_support {
namespace {

// One file's rule: held parks every read, held_from parks reads that start at or past hold_from, a
// fail_from of -1 means no failure, and waiting counts the readers parked on it.
struct GateRule {
  bool held = false;
  long long hold_from = -1;  // reads from this offset on are held too, while held_from
  bool held_from = false;
  long long fail_from = -1;
  int errnum = 0;
  int waiting = 0;
};

// Never destroyed: a worker may still sit in a held read when the process exits.
struct GateState {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::pair<dev_t, ino_t>, GateRule> rules;
};
GateState& Gate() {
  // Created on first use by whichever thread calls first; the function-local static makes that
  // creation happen once.
  static GateState* state = new GateState;
  return *state;
}

// Keyed by device and inode, so a rule set through one path also applies to reads through another
// path or a hard link to the same file; the file must exist when this is called.
std::pair<dev_t, ino_t> FileKey(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ADD_FAILURE() << "cannot stat " << path;
  return {st.st_dev, st.st_ino};
}

TFileStream::ReadResult GatedRead(TFileStream::SystemHandle file, void* buffer,
                                  unsigned long count) {
  const int fd = static_cast<int>(file);
  struct stat st {};
  int fail = 0;
  // A handle that fstat cannot describe is read as usual, with no rule applied.
  if (::fstat(fd, &st) == 0) {
    GateState& g = Gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    auto it = g.rules.find({st.st_dev, st.st_ino});
    if (it != g.rules.end()) {
      GateRule& rule = it->second;  // map nodes stay put; erased only once none waits
      // Whether an offset hold applies is decided once, from the file position before this read.
      const bool from_here = rule.held_from && ::lseek(fd, 0, SEEK_CUR) >= rule.hold_from;
      if (rule.held || from_here) {
        ++rule.waiting;
        // A read parked by held leaves once held is false. One parked by offset also needs
        // held_from to be false, and Release clears both. With HoldFrom(p, 4096), a read starting
        // at 4096 waits, while one starting at 0 does not.
        g.released.wait(
            lock, [&rule, from_here] { return !rule.held && !(from_here && rule.held_from); });
        --rule.waiting;
        // Wakes the destructor, which waits for every waiting count to reach zero.
        g.released.notify_all();
      }
      // Failure is checked after any hold, at the position the read starts from. With fail_from
      // 100, position 60 and count 4096, count becomes 40: this read stops at 100, and the next
      // one, starting at 100, fails.
      if (rule.fail_from >= 0) {
        long long at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= rule.fail_from) {
          fail = rule.errnum;
        } else if (static_cast<long long>(count) > rule.fail_from - at) {
          count = static_cast<unsigned long>(rule.fail_from - at);
        }
      }
    }
  }
  // A failing read returns -1 with the rule's errnum and never reaches the system read.
  if (fail) return {-1, fail};
  return TFileStream::SystemRead(file, buffer, count);
}

}  // namespace

ReadGate::ReadGate() { TFileStream::SetReadFunctionForTesting(&GatedRead); }

TFileStream::ReadResult ReadGate::Read(TFileStream::SystemHandle file, void* buffer,
                                       unsigned long count) {
  return GatedRead(file, buffer, count);
}

ReadGate::~ReadGate() {
  GateState& g = Gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  // Clearing both hold flags and notifying lets every parked reader leave; the wait below lasts
  // until each one has decremented waiting.
  for (auto& entry : g.rules) entry.second.held = entry.second.held_from = false;
  g.released.notify_all();
  // Inodes are reused by later files: no rule may outlive the gate.
  g.released.wait(lock, [&g] {
    for (const auto& entry : g.rules) {
      if (entry.second.waiting > 0) return false;
    }
    return true;
  });
  // Rules are cleared only once no reader waits, because a waiting reader holds a reference into
  // its map node.
  g.rules.clear();
  TFileStream::SetReadFunctionForTesting(nullptr);
}

void ReadGate::Hold(const std::string& path) {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.rules[FileKey(path)].held = true;
}

void ReadGate::Release(const std::string& path) {
  GateState& g = Gate();
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    // operator[] creates an empty rule for a path that had none; fail_from is left as it is, since
    // Release ends holds only.
    GateRule& rule = g.rules[FileKey(path)];
    rule.held = rule.held_from = false;
  }
  // The lock is dropped before notifying, so woken readers can take it at once.
  g.released.notify_all();
}

void ReadGate::HoldFrom(const std::string& path, long long offset) {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  // Only reads that start at or past offset wait; a read that starts before offset runs in full,
  // even when it crosses offset.
  GateRule& rule = g.rules[FileKey(path)];
  rule.hold_from = offset;
  rule.held_from = true;
}

void ReadGate::FailFrom(const std::string& path, long long offset, int errnum) {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  GateRule& rule = g.rules[FileKey(path)];
  rule.fail_from = offset;
  rule.errnum = errnum;
}

// FileKey stats path, so the file must still exist when this is asked.
bool ReadGate::Waiting(const std::string& path) const {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  auto it = g.rules.find(FileKey(path));
  return it != g.rules.end() && it->second.waiting > 0;
}

}  // namespace testing_support
