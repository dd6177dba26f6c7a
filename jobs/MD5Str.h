// A string job: hashes the text of the main window's string box, as the locale's charset
// encodes it, on a worker thread of its own; destroys itself when done.
#pragma once

#include "platform/Thread.h"

class TMD5Str : public TThread {
 public:
  // Takes the text of the string box. REQUIRES: the UI thread.
  explicit TMD5Str(bool CreateSuspended, const AfterConstruction& after = AfterConstruction());

 protected:
  void Execute() override;

 private:
  AnsiString text_;
};
