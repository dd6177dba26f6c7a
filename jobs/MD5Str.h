// A string job: hashes the text of the main window's string box, as the system's typed text is
// encoded (TypedTextBytes), on a worker thread of its own; destroys itself when done.
#pragma once

#include "platform/Thread.h"

class TMD5Str : public TThread {
 public:
  // Takes the text of the string box. Throws EConvertError, and no job starts, when the
  // charset cannot hold that text exactly: a '?' hashed for a character is no one's digest.
  // REQUIRES: the UI thread.
  explicit TMD5Str(bool CreateSuspended, const AfterConstruction& after = AfterConstruction());

 protected:
  void Execute() override;

 private:
  AnsiString text_;   // as the line shows it
  AnsiString bytes_;  // as it is hashed
};
