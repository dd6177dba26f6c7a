// The application's busy cursor, shared by all jobs: it stays while any job runs, and the
// last job to end restores the default. The count lives on the UI thread, so a job that
// starts as another ends cannot leave the cursor wrong.
#pragma once

// Called by a job's worker thread as it starts and as it ends; carried to the UI thread.
void JobCursorStarted();
void JobCursorEnded();
