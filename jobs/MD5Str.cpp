/*
 * Captures the string box's text and its hashed bytes on the UI thread at construction; Execute
 * then hashes those bytes on the worker thread and adds the result line showing the text.
 */
#include "jobs/MD5Str.h"

#include "engine/Xmd5.h"
#include "jobs/JobCursor.h"
#include "jobs/ResultLine.h"
#include "platform/SysUtils.h"
#include "ui/frmMain.h"

TMD5Str::TMD5Str(bool CreateSuspended, const AfterConstruction& after)
    : TThread(CreateSuspended, after),
      text_(FormMain->edtMD5String->ExactText()),
      bytes_(TypedTextBytes(text_)) {
  SetFreeOnTerminate(true);
}

void TMD5Str::Execute() {
  TJobCursor cursor;
  char digest[33];
  TMD5Context context;
  context.DigestString(reinterpret_cast<const unsigned char*>(bytes_.data()),
                       static_cast<unsigned int>(bytes_.size()), digest);
  FormMain->mmoMD5->Lines()->Add(ResultLine(digest, text_));
}
