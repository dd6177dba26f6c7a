// The Windows test binary's helpers: the reference digest and the message box recorder (shared
// with the portable tests), and waiting on the Win32 message loop instead of sleeping
// (tests/support/Waits.h is Qt's).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/FormReader.h"
#include "platform/Forms.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReferenceDigest.h"

namespace testing_support {

// Both of the program's windows, made once for the whole binary as start-up makes them
// (FormMain, FormMD5Cmp set), hidden.
void MakeProgramWindows();

// Runs the message loop until cond holds or timeout_ms passes; returns cond's last value.
bool WaitUntil(const std::function<bool()>& cond, int timeout_ms = 20000);

// UTF-8 to UTF-16 and back, for the tests' own system calls (the layer's converter is under test).
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& w);

// The layout's objects that are controls, each with the object that encloses it.
struct Placed {
  const platform::LayoutObject* object;
  const platform::LayoutObject* parent;
};
void Collect(const platform::LayoutObject& parent, std::vector<Placed>& out);

}  // namespace testing_support
