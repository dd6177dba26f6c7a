/*
 * Creates the program's main and compare windows into the globals FormMain and FormMD5Cmp and
 * shows only the main one. Once every job has ended, it tears them down again.
 * SharedProgramWindows keeps one such pair in a static for a whole suite, and ResultLines reads
 * the main window's result list.
 */
#include "tests/support/ProgramWindows.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "tests/support/Waits.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace testing_support {

ProgramWindows::ProgramWindows() {
  FormMain = new TFormMain(nullptr);
  FormMD5Cmp = new TFormMD5Cmp(nullptr);
  FormMain->Show();
}

ProgramWindows::~ProgramWindows() {
  // Every job ended and every write it carried to the UI thread landed, before the windows go.
  EXPECT_TRUE(WaitForAllJobs(60000)) << "jobs still running at the end of the test";
  // The compare window goes first; each global is set to null after its delete, so later code sees
  // no window rather than a destroyed one.
  delete FormMD5Cmp;
  FormMD5Cmp = nullptr;
  // BeforeDestruction runs on the main window before it is deleted.
  FormMain->BeforeDestruction();
  delete FormMain;
  FormMain = nullptr;
}

std::unique_ptr<ProgramWindows> SharedProgramWindows::windows_;

void SharedProgramWindows::OpenWindows() {
  windows_ = std::make_unique<ProgramWindows>();
  // On timeout the ASSERT returns from OpenWindows with a failure, so a suite whose main window
  // never becomes visible fails in its set-up.
  ASSERT_TRUE(WaitUntil([] { return FormMain->Widget()->isVisible(); }));
}

void SharedProgramWindows::CloseWindows() { windows_.reset(); }

std::vector<std::string> ResultLines() {
  std::vector<std::string> lines;
  TStrings* list = FormMain->mmoMD5->Lines();
  // Copies every line of mmoMD5 in order.
  for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Strings(i));
  return lines;
}

}  // namespace testing_support
