/*
 * Runs fn; any exception it throws is shown in the application's exception box, and SafeCall
 * returns normally.
 */
#include "platform/SafeCall.h"

#include "platform/Forms.h"

namespace platform {

void SafeCall(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    Exception shown(ExceptionText(std::current_exception(), ""));
    Application->ShowException(&shown);
  }
}

}  // namespace platform
