// The UI thread and the road from worker threads to it.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include <functional>

namespace platform {

// True on the thread that runs the message loop (the thread that created the application).
bool IsUiThread();

// The hand-off to the UI thread, for everything in the layer that a worker may call (a
// control's setter: TControl::RunOnUiThread). Called there, fn runs at once; called on another
// thread, fn is carried over and runs from the message loop, after every fn that thread carried
// before. Once the UI has shut down, carried work is dropped, never run. Any thread.
void RunOnUiThread(std::function<void()> fn);

// The same road, but fn always runs later from the message loop, even when called on the UI
// thread: for what must not run inside its caller (TThread::Queue promises that) or must wait
// for the loop to start. Any thread.
void QueueOnUiThread(std::function<void()> fn);

// Runs, on the UI thread, whatever has been carried so far. For the message loop and tests.
void DrainUiQueue();

// Closes the road: carried work not yet run is dropped, and later calls drop theirs.
// REQUIRES: the UI thread. Called when the message loop has ended, before windows go away.
void CloseUi();
bool UiIsOpen();

}  // namespace platform
