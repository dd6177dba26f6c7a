#include "jobs/MD5File.h"

#include <exception>

#include "engine/Xmd5.h"
#include "jobs/JobCursor.h"
#include "jobs/ResultLine.h"
#include "platform/ShownNames.h"
#include "platform/SysUtils.h"
#include "ui/frmMain.h"

namespace {
unsigned long g_last_ticket = 0;  // UI thread only
}  // namespace

TMD5File::TMD5File(bool CreateSuspended, const AfterConstruction& after)
    : TThread(CreateSuspended, after),
      path_(FormMain->edtMD5FileName->Text()),
      ticket_(++g_last_ticket) {
  SetFreeOnTerminate(true);
}

void TMD5File::Execute() {
  TJobCursor cursor;
  char digest[33];
  TMD5Context context;
  try {
    context.DigestFile(path_.c_str(), digest);
  } catch (...) {
    // No result line; the name box keeps the path, and the user is told why, whatever failed.
    // The cursor is restored before the box, which waits for the user.
    cursor.Release();
    AnsiString message = ExceptionText(std::current_exception(), platform::ShownName(path_));
    Queue([message] {
      Exception shown(message);
      Application->ShowException(&shown);
    });
    throw;
  }
  FormMain->mmoMD5->Lines()->Add(ResultLine(digest, path_));
  AnsiString path = path_;
  unsigned long ticket = ticket_;
  Queue([path, ticket] {
    // A later drop owns the box now: leave its path there.
    if (ticket == g_last_ticket && FormMain->edtMD5FileName->Text() == path) {
      FormMain->edtMD5FileName->SetText("");
    }
  });
}
