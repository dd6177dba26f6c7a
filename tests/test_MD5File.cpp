// The file job, driven by drops on the main window: one result line "DIGEST   path", the name
// box emptied after it; on failure no line, the path kept, the exception box with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "jobs/MD5File.h"
#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "platform/posix/PosixError.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/JobFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::DropFilesOnMainWindow;
using testing_support::Md5sumOfFile;
using testing_support::RandomBytes;
using testing_support::ResultLines;
using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

std::string NameBox() { return FormMain->edtMD5FileName->Text(); }

struct ScopedConnection {
  QMetaObject::Connection connection;
  ~ScopedConnection() { QObject::disconnect(connection); }
};

class MD5FileJob : public testing_support::JobFixture {
 protected:
  void SetUp() override {
    JobFixture::SetUp();
    if (HasFatalFailure()) return;
    title_ = Application->Title();
    Application->SetTitle("Quillmere!");
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForAllJobs());
    EXPECT_EQ(Screen->Cursor(), crDefault) << "busy cursor left";
    Application->SetTitle(title_);
  }

  // Exactly one exception box, in the standard form, naming path and reason.
  void ExpectOneExceptionBox(const std::string& path, const std::string& reason) {
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    const MessageBoxRequest& box = boxes_.Shown()[0];
    EXPECT_EQ(box.caption, Application->Title());
    EXPECT_EQ(box.flags, MB_ICONSTOP | MB_OK);
    EXPECT_NE(box.text.find(path), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(reason), std::string::npos) << box.text;
  }

  std::string title_;
};

// ---- Success

struct FileCase {
  const char* name;
  std::string file_name;
  size_t size;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class MD5FileJobContents : public MD5FileJob, public ::testing::WithParamInterface<FileCase> {};

TEST_P(MD5FileJobContents, LineNamesTheFileWithItsDigestThenTheBoxIsEmptied) {
  const FileCase& c = GetParam();
  const std::string path =
      dir_.Write(c.file_name, RandomBytes(c.size, static_cast<unsigned>(c.size)));
  const std::string expected = Md5sumOfFile(path) + "   " + path;
  ASSERT_EQ(expected.size(), 35 + path.size()) << "md5sum gave no digest";

  // What the name box showed at the moment the line appeared.
  std::vector<std::string> box_when_line_added;
  auto* memo = static_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget());
  ScopedConnection watch{QObject::connect(memo, &QPlainTextEdit::textChanged, memo,
                                          [&] { box_when_line_added.push_back(NameBox()); })};

  DropFilesOnMainWindow({path});
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), std::vector<std::string>{expected});
  EXPECT_EQ(box_when_line_added, std::vector<std::string>{path}) << "box emptied before the line";
  EXPECT_EQ(NameBox(), "");
  EXPECT_TRUE(boxes_.Shown().empty());
  // A finished digest leaves its bar full, an empty file's too.
  auto* bar = static_cast<QProgressBar*>(FormMain->pbMD5Process->Widget());
  EXPECT_TRUE(WaitUntil([&] { return bar->value() == bar->maximum(); }))
      << "the bar shows " << bar->value() << " of " << bar->minimum() << ".." << bar->maximum();
}

INSTANTIATE_TEST_SUITE_P(Files, MD5FileJobContents,
                         ::testing::Values(FileCase{"Empty", "empty.bin", 0},
                                           FileCase{"OneByte", "one", 1},
                                           FileCase{"UnderABlock", "a.bin", 1023},
                                           FileCase{"OneBlock", "b.bin", 1024},
                                           FileCase{"OverABlock", "c.bin", 1025},
                                           FileCase{"ReadAheadSize", "d.bin", 256 * 1024},
                                           FileCase{"OverReadAhead", "e.bin", 256 * 1024 + 1},
                                           FileCase{"SeveralMiB", "f.bin", 5 * 1024 * 1024 + 13},
                                           FileCase{"SpacesAndChinese", " 文件 名 (1).txt", 4000},
                                           FileCase{"PercentAndHash", "50%#x&y.dat", 77}),
                         [](const ::testing::TestParamInfo<FileCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(MD5FileJob, JobTakesThePathFromTheNameBox) {
  const std::string path = dir_.Write("direct.txt", "direct contents\n");
  FormMain->edtMD5FileName->SetText(path);
  new TMD5File(false);
  FormMain->edtMD5FileName->SetText("not the job's any more");  // the path was taken already
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), std::vector<std::string>{Md5sumOfFile(path) + "   " + path});
  EXPECT_EQ(NameBox(), "not the job's any more") << "the box no longer shows the job's path";
}

// A line break in a name would split the result line in two: the line writes the name as
// md5sum does (a leading backslash, \n, \r, each backslash doubled), and the job still opens
// the file by its real name. The list's other breaks show as \uXXXX; a name with no line break
// shows as it is, backslashes and all.
struct NameCase {
  const char* name;
  std::string file_name;
  const char* shown;  // the file name as its line shows it; null: as md5sum writes it
  bool escaped;       // the line starts with md5sum's backslash
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class MD5FileJobName : public MD5FileJob, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MD5FileJobName, NameWithALineBreakKeepsTheResultOnOneLine) {
  const NameCase& c = GetParam();
  const std::string bytes = RandomBytes(3000, 7);
  const std::string path = dir_.Write(c.file_name, bytes);
  const std::string expected = c.shown ? std::string(c.escaped ? "\\" : "") +
                                             testing_support::OpenSslMd5(bytes) + "   " +
                                             dir_.Path() + "/" + c.shown
                                       : testing_support::Md5sumLine(dir_.Path(), path);
  ASSERT_FALSE(expected.empty()) << "md5sum gave no line";
  DropFilesOnMainWindow({path});
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), std::vector<std::string>{expected});
  EXPECT_EQ(NameBox(), "");
  EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, MD5FileJobName,
    ::testing::Values(
        NameCase{"LineFeedAndCarriageReturn", "first\nsecond\rthird.bin", nullptr, true},
        NameCase{"BackslashAndLineFeed", "back\\slash\nnext.bin", nullptr, true},
        NameCase{"ParagraphSeparator", "para\u2029graph.bin", "para\\u2029graph.bin", true},
        NameCase{"LineSeparator", "line\u2028sep.bin", "line\\u2028sep.bin", true},
        NameCase{"RightToLeftOverride", "invoice\u202Efdp.exe", "invoice\\u202efdp.exe", true},
        NameCase{"IsolateAndABackslash", "back\\slash\u2067rtl\u2069.bin",
                 "back\\\\slash\\u2067rtl\\u2069.bin", true},
        NameCase{"BackslashNAsItIs", "back\\nslash.bin", "back\\nslash.bin", false}),
    [](const ::testing::TestParamInfo<NameCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A file whose size the system does not know (here a FIFO, as a device would be): the bar
// shows busy while its job reads, after an earlier job has left the bar full, and full once
// the digest is complete; the digest is md5sum's of what came through.
TEST_F(MD5FileJob, FileOfUnknownSizeShowsTheBarBusyWhileItsJobRuns) {
  auto* bar = static_cast<QProgressBar*>(FormMain->pbMD5Process->Widget());
  const std::string before = dir_.Write("before.bin", RandomBytes(5000, 3));
  DropFilesOnMainWindow({before});
  ASSERT_TRUE(WaitForAllJobs());
  ASSERT_TRUE(WaitUntil([&] { return bar->value() == bar->maximum(); }));

  const std::string fifo = dir_.Path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  DropFilesOnMainWindow({fifo});
  const int writer = ::open(fifo.c_str(), O_WRONLY);  // until the job has opened it
  ASSERT_GE(writer, 0) << std::strerror(errno);
  const std::string bytes = RandomBytes(300000, 5);
  ASSERT_EQ(::write(writer, bytes.data(), 4096), 4096);
  EXPECT_TRUE(WaitUntil([&] { return FormMain->pbMD5Process->Busy(); }));
  // Qt draws an empty range as busy.
  EXPECT_TRUE(WaitUntil([&] { return bar->minimum() == 0 && bar->maximum() == 0; }))
      << "the bar shows " << bar->value() << " of " << bar->minimum() << ".." << bar->maximum();
  ASSERT_EQ(::write(writer, bytes.data() + 4096, bytes.size() - 4096),
            static_cast<ssize_t>(bytes.size() - 4096));
  ::close(writer);
  ASSERT_TRUE(WaitForAllJobs());
  const std::vector<std::string> lines = ResultLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], testing_support::OpenSslMd5(bytes) + "   " + fifo);
  EXPECT_FALSE(FormMain->pbMD5Process->Busy());
  EXPECT_TRUE(WaitUntil([&] {
    return bar->maximum() > bar->minimum() && bar->value() == bar->maximum();
  })) << "the bar shows "
      << bar->value() << " of " << bar->minimum() << ".." << bar->maximum();
}

// The real box, not the seam: a name that reads as markup shows as the plain text it is, with
// no link to follow and nothing in bold.
TEST(MD5FileJobBox, MarkupInANameShowsAsPlainText) {
  testing_support::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.Ok());
  testing_support::TempDir dir;
  testing_support::ProgramWindows windows;
  const std::string path = dir.Path() + "/<a href=#x>文件正常<a> <b>粗体<b>";
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  bool seen = false;
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || seen) return;
    seen = true;
    format = box->textFormat();
    shown = box->text();
    box->accept();
  });
  answer.start();
  DropFilesOnMainWindow({path});
  ASSERT_TRUE(WaitUntil([&] { return seen; })) << "no message box";
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(format, Qt::PlainText);
  // The box may break a line that is wider than the screen; it adds nothing else.
  EXPECT_EQ(shown.remove(QLatin1Char('\n')).toStdString(), path + ": " + SystemErrorText(EISDIR));
}

// ---- Failure

struct FailureCase {
  const char* name;
  std::string (*make)(const testing_support::TempDir& dir);
  int errnum;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class MD5FileJobFailure : public MD5FileJob, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MD5FileJobFailure, NoLineThePathStaysAndTheReasonIsShown) {
  const std::string path = GetParam().make(dir_);
  DropFilesOnMainWindow({path});
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_TRUE(ResultLines().empty());
  EXPECT_EQ(NameBox(), path);
  ExpectOneExceptionBox(path, SystemErrorText(GetParam().errnum));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MD5FileJobFailure,
    ::testing::Values(
        FailureCase{"Folder",
                    [](const testing_support::TempDir& d) {
                      std::string p = d.Path() + "/folder";
                      ::mkdir(p.c_str(), 0755);
                      return p;
                    },
                    EISDIR},
        FailureCase{"Missing",
                    [](const testing_support::TempDir& d) { return d.Path() + "/missing.bin"; },
                    ENOENT},
        FailureCase{
            "ThroughAFile",
            [](const testing_support::TempDir& d) { return d.Write("plain.txt", "x") + "/inside"; },
            ENOTDIR},
        FailureCase{"DanglingSymlink",
                    [](const testing_support::TempDir& d) {
                      std::string p = d.Path() + "/dangling";
                      EXPECT_EQ(::symlink((d.Path() + "/nowhere").c_str(), p.c_str()), 0);
                      return p;
                    },
                    ENOENT},
        FailureCase{"SymlinkLoop",
                    [](const testing_support::TempDir& d) {
                      std::string a = d.Path() + "/loop-a", b = d.Path() + "/loop-b";
                      EXPECT_EQ(::symlink(b.c_str(), a.c_str()), 0);
                      EXPECT_EQ(::symlink(a.c_str(), b.c_str()), 0);
                      return a;
                    },
                    ELOOP}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) {
      return std::string(param_info.param.name);
    });

class MD5FileJobReadError : public MD5FileJob, public ::testing::WithParamInterface<long long> {};

TEST_P(MD5FileJobReadError, ReadFailingPartWayGivesNoLineAndShowsTheReason) {
  const std::string path = dir_.Write("failing.bin", RandomBytes(1024 * 1024, 5));
  testing_support::ReadGate gate;
  gate.FailFrom(path, GetParam(), EIO);
  DropFilesOnMainWindow({path});
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_TRUE(ResultLines().empty());
  EXPECT_EQ(NameBox(), path);
  ExpectOneExceptionBox(path, SystemErrorText(EIO));
}

INSTANTIATE_TEST_SUITE_P(FailingFrom, MD5FileJobReadError,
                         ::testing::Values(0LL, 256LL * 1024, 300LL * 1024, 1024LL * 1024 - 1));

// A failure that is not one of the program's exceptions: memory running out mid-file.
TFileStream::ReadResult ReadRunningOutOfMemory(TFileStream::SystemHandle, void*, unsigned long) {
  throw std::bad_alloc();
}

TEST_F(MD5FileJob, FailureOfAnyKindRestoresTheCursorAndIsShown) {
  const std::string path = dir_.Write("big.bin", RandomBytes(100000, 8));
  {
    testing_support::ScopedReadFunction failing(&ReadRunningOutOfMemory);
    DropFilesOnMainWindow({path});
    ASSERT_TRUE(WaitForAllJobs());
  }
  EXPECT_TRUE(ResultLines().empty());
  EXPECT_EQ(NameBox(), path);
  EXPECT_EQ(Screen->Cursor(), crDefault) << "the busy cursor stays after the job failed";
  EXPECT_EQ(boxes_.Shown().size(), 1u) << "the job failed without telling the user";
}

// No read permission: root reads anything, so the job runs in a fresh process of the test
// binary as nobody (65534). A forked copy of this process would carry Qt's state over; an
// exec'd one builds its own.
constexpr const char* kUnreadableVar = "QM_TEST_UNREADABLE_PATH";

TEST_F(MD5FileJob, UnreadableFileAsAUserWhoIsNotRoot) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to make a file that this user cannot read and run as nobody";
  }
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  const std::string path = dir_.Write("secret.bin", "only root may read this\n");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  testing_support::ChildRun run = testing_support::RunTestInFreshProcess(
      "MD5FileJobAsNobody.DISABLED_UnreadableFileGivesNoLineAndSaysPermissionDenied", 65534,
      {{kUnreadableVar, path}});
  EXPECT_TRUE(run.passed) << "exit code " << run.exit_code << ", output:\n" << run.output;
}

// Runs only in the process that the test above starts.
TEST(MD5FileJobAsNobody, DISABLED_UnreadableFileGivesNoLineAndSaysPermissionDenied) {
  const char* path_var = std::getenv(kUnreadableVar);
  ASSERT_NE(path_var, nullptr) << "started without " << kUnreadableVar;
  const std::string path = path_var;
  ASSERT_NE(geteuid(), 0u) << "must not run as root";
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << "the folder must be open to us, only the file shut";
  ASSERT_NE(::access(path.c_str(), R_OK), 0);

  testing_support::ScopedLocale locale("C.UTF-8");
  Application->SetTitle("Quillmere!");
  testing_support::MessageBoxRecorder boxes;
  {
    testing_support::ProgramWindows windows;
    DropFilesOnMainWindow({path});
    ASSERT_TRUE(WaitForAllJobs());
    EXPECT_TRUE(ResultLines().empty());
    EXPECT_EQ(NameBox(), path);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Quillmere!");
    EXPECT_EQ(boxes.Shown()[0].flags, MB_ICONSTOP | MB_OK);
    EXPECT_NE(boxes.Shown()[0].text.find(path), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find("Permission denied"), std::string::npos)
        << boxes.Shown()[0].text;
  }
}

// ---- A later drop owns the name box

enum class Later {
  OtherFile,  // another file, still running when the earlier job ends
  Missing,    // a missing file: it fails at once and keeps its path in the box
  SamePath,   // the same path again, by then a new file (its reads are told apart by inode)
};

struct LaterDropCase {
  const char* name;
  Later later;
};
void PrintTo(const LaterDropCase& c, std::ostream* os) { *os << c.name; }

class ConcurrencyFileNameBox : public MD5FileJob,
                               public ::testing::WithParamInterface<LaterDropCase> {};

TEST_P(ConcurrencyFileNameBox, WhenTheEarlierJobEndsTheBoxStillShowsTheLaterPath) {
  const Later later = GetParam().later;
  const std::string a = dir_.Write("a.bin", RandomBytes(300000, 1));
  const std::string a_line = Md5sumOfFile(a) + "   " + a;
  // A second name for the earlier file, to release its reads once its path names another.
  const std::string a_inode = dir_.Path() + "/a.link";
  ASSERT_EQ(::link(a.c_str(), a_inode.c_str()), 0);
  testing_support::ReadGate gate;
  gate.Hold(a);
  DropFilesOnMainWindow({a});
  ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(a); }));

  std::string b;
  if (later == Later::OtherFile) b = dir_.Write("b.bin", RandomBytes(2000, 2));
  if (later == Later::Missing) b = dir_.Path() + "/gone.bin";
  if (later == Later::SamePath) {
    const std::string fresh = dir_.Write("fresh.bin", RandomBytes(2000, 3));
    ASSERT_EQ(::rename(fresh.c_str(), a.c_str()), 0);
    b = a;
  }
  const std::string b_line = later == Later::Missing ? "" : Md5sumOfFile(b) + "   " + b;
  if (later != Later::Missing) gate.Hold(b);
  DropFilesOnMainWindow({b});
  if (later == Later::Missing) {
    ASSERT_TRUE(WaitUntil([&] { return boxes_.Shown().size() == 1; }));
  } else {
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(b); }));
  }
  EXPECT_EQ(NameBox(), b);

  gate.Release(a_inode);
  ASSERT_TRUE(WaitUntil([&] { return ResultLines().size() == 1; }));
  const int still_running = later == Later::Missing ? 0 : 1;  // b, held
  ASSERT_TRUE(WaitUntil([&] { return TThread::LiveCount() == still_running; }));
  platform::DrainUiQueue();
  EXPECT_EQ(ResultLines(), std::vector<std::string>{a_line});
  EXPECT_EQ(NameBox(), b) << "the earlier job emptied a box that a later drop owns";

  if (later != Later::Missing) gate.Release(b);
  ASSERT_TRUE(WaitForAllJobs());
  if (later == Later::Missing) {
    EXPECT_EQ(NameBox(), b);
    ExpectOneExceptionBox(b, SystemErrorText(ENOENT));
  } else {
    EXPECT_EQ(ResultLines(), (std::vector<std::string>{a_line, b_line}));
    EXPECT_EQ(NameBox(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(LaterDrops, ConcurrencyFileNameBox,
                         ::testing::Values(LaterDropCase{"OtherFile", Later::OtherFile},
                                           LaterDropCase{"Missing", Later::Missing},
                                           LaterDropCase{"SamePath", Later::SamePath}),
                         [](const ::testing::TestParamInfo<LaterDropCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
