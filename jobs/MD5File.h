// A file job: hashes the file named in the main window's name box on a worker thread of its
// own and adds its result line; destroys itself when done.
#pragma once

#include "platform/Thread.h"

class TMD5File : public TThread {
 public:
  // Takes the path from the main window's name box. REQUIRES: the UI thread.
  explicit TMD5File(bool CreateSuspended, const AfterConstruction& after = AfterConstruction());

 protected:
  void Execute() override;

 private:
  AnsiString path_;
  unsigned long ticket_;  // which drop this is, to know whether the name box is still ours
};
