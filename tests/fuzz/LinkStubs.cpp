// engine/Xmd5.cpp's DigestFile steps the main window's progress bar. The fuzzers never call
// it, so these stand in for the window and the Qt-backed bar and keep Qt out of this build.
#include <cstdlib>

#include "ui/frmMain.h"

TFormMain* FormMain = nullptr;

void TProgressBar::SetMax(int) { std::abort(); }
void TProgressBar::SetPosition(int) { std::abort(); }
void TProgressBar::StepBy(int) { std::abort(); }
