/*
 * Counts running jobs on the UI thread, showing the busy cursor while any runs.
 */
#include "jobs/JobCursor.h"

#include "platform/Forms.h"
#include "platform/Thread.h"

namespace {
int g_running = 0;  // UI thread only
}

TJobCursor::TJobCursor() {
  TThread::Queue([] {
    if (++g_running == 1) Screen->SetCursor(crAppStart);
  });
}

TJobCursor::~TJobCursor() { Release(); }

void TJobCursor::Release() {
  // A second Release, from the destructor, counts nothing.
  if (!held_) return;
  held_ = false;
  TThread::Queue([] {
    if (--g_running == 0) Screen->SetCursor(crDefault);
  });
}
