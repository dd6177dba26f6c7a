// The application's busy cursor, shared by all jobs: it stays while any job runs, and the
// last job to end restores the default. The count lives on the UI thread, so a job that
// starts as another ends cannot leave the cursor wrong.
#pragma once

// One job's share of the busy cursor, held by its worker thread for as long as the job runs:
// made as it starts, it counts the job out when it goes, however the job ends. Each change
// is carried to the UI thread.
class TJobCursor {
 public:
  TJobCursor();
  ~TJobCursor();
  TJobCursor(const TJobCursor&) = delete;
  TJobCursor& operator=(const TJobCursor&) = delete;

  // Counts the job out now rather than at the end, e.g. before it tells the user why it
  // failed; the destructor then does nothing.
  void Release();

 private:
  bool held_ = true;
};
