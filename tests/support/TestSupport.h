// Every helper of the Linux tests at once, for tests written before the helpers had a file
// each. A new test includes the ones it uses.
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/Drop.h"
#include "tests/support/FileUri.h"
#include "tests/support/Md5sum.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Noise.h"
#include "tests/support/ProgramWindows.h"
#include "tests/support/ReadGate.h"
#include "tests/support/ReferenceDigest.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"
#include "tests/support/Widgets.h"
