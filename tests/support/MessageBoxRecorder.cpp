/*
 * Installs a message-box handler on Application while the recorder lives; each request is recorded
 * and answered IDOK, and the destructor removes the handler.
 */
#include "tests/support/MessageBoxRecorder.h"

namespace testing_support {

MessageBoxRecorder::MessageBoxRecorder() {
  Application->SetMessageBoxHandler([this](const MessageBoxRequest& r) {
    shown_.push_back(r);
    return IDOK;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { Application->SetMessageBoxHandler(nullptr); }

}  // namespace testing_support
