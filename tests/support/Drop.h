// Files dropped on the main window as a file manager drops them: a text/uri-list of file: URIs
// (FileUri.h), given to the real drop handler through Qt's events. Needs no test framework: the
// benchmark drops through it too.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// False, and the refusal reported (Failures.h), when the window refused the drag or the drop.
bool DropFilesOnMainWindow(const std::vector<std::string>& paths);

}  // namespace testing_support
