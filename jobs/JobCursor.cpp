#include "jobs/JobCursor.h"

#include "platform/Forms.h"
#include "platform/Thread.h"

namespace {
int g_running = 0;  // UI thread only
}

void JobCursorStarted() {
  TThread::Queue([] {
    if (++g_running == 1) Screen->SetCursor(crAppStart);
  });
}

void JobCursorEnded() {
  TThread::Queue([] {
    if (--g_running == 0) Screen->SetCursor(crDefault);
  });
}
