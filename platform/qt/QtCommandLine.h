#pragma once

namespace platform {
// The process's arguments, kept for the GUI backend (which wants them alive for ever).
void SetCommandLine(int argc, char** argv);
}  // namespace platform
