/*
 * Runs the program's WinMain in the test process, with a hook on Application that fires once the
 * message loop starts. The hook runs the test's checks, turns any exception into a test failure,
 * and then asks Application to end, which lets WinMain return.
 */
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <exception>

#include "platform/Forms.h"

// Declared here so the test can call the program's start-up directly.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

namespace testing_support {

int RunProgram(const std::function<void()>& while_running) {
  // The failure is reported, but WinMain still runs.
  if (Application->Terminated()) {
    ADD_FAILURE() << "the application has already ended in this process; run this test on its "
                     "own (--gtest_filter)";
  }
  Application->SetOnRunStarted([&while_running] {
    // However the checks end (a failed ASSERT returns early), the program must end too.
    struct EndProgram {
      ~EndProgram() { Application->Terminate(); }
    } end_program;
    try {
      while_running();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception while the program ran: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "exception while the program ran";
    }
  });
  // A writable empty buffer, because WinMain takes a non-const LPSTR.
  char command_line[] = "";
  int code = WinMain(nullptr, nullptr, command_line, 1);
  // The hook is cleared after WinMain returns, because it refers to while_running, which lives
  // only for this call.
  Application->SetOnRunStarted(nullptr);
  return code;
}

}  // namespace testing_support
