#include "platform/SafeCall.h"

#include "platform/Forms.h"

namespace platform {

void SafeCall(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    Application->ShowException(&e);
  } catch (const std::exception& e) {
    Exception wrapped(e.what());
    Application->ShowException(&wrapped);
  } catch (...) {
    Exception wrapped("");
    Application->ShowException(&wrapped);
  }
}

}  // namespace platform
