// The application's test seam: what a test puts in place of a person at the screen.
#pragma once

#include <functional>

#include "platform/Dialogs.h"

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

class TApplicationSeam {
 public:
  // When set, message boxes are not shown; the handler sees each and answers it.
  void SetMessageBoxHandler(MessageBoxHandler handler) {
    message_box_handler_ = std::move(handler);
  }
  // Runs once the message loop has started (from the loop, as carried work does).
  void SetOnRunStarted(std::function<void()> fn) { on_run_started_ = std::move(fn); }

 protected:
  MessageBoxHandler message_box_handler_;
  std::function<void()> on_run_started_;
};
