// Files dropped on the main window, through the real drag-and-drop events Qt delivers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QWidget>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/ShellAPI.h"
#include "platform/Thread.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::FileUri;
using testing_support::Md5sumOfFile;
using testing_support::MessageBoxRecorder;
using testing_support::ProgramWindows;
using testing_support::ReadGate;
using testing_support::ResultLines;
using testing_support::ScopedLocale;
using testing_support::TempDir;
using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

std::string UriList(const std::vector<std::string>& uris) {
  std::string list;
  for (const std::string& u : uris) list += u + "\r\n";
  return list;
}

// What the target answered, read from isAccepted() once sendEvent has returned; the drop stays
// false until the drop event has been sent.
struct DropOutcome {
  bool enter_accepted;
  bool drop_accepted;
};

// What Qt sends a window a file is dragged onto and released over: enter, move, drop.
DropOutcome SendDrop(QWidget* target, const std::string& uri_list) {
  // The events keep a pointer to this stack object; sendEvent delivers each of them synchronously,
  // so the object outlives every use.
  QMimeData mime;
  mime.setData(QStringLiteral("text/uri-list"),
               QByteArray(uri_list.data(), static_cast<qsizetype>(uri_list.size())));
  // The centre of the target, so the point lies inside the widget whatever its size.
  QPoint at(target->width() / 2, target->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  DropOutcome outcome{enter.isAccepted(), false};
  // A move follows only an accepted enter, as in a real drag, and it offers the actions the enter
  // left possible.
  if (outcome.enter_accepted) {
    QDragMoveEvent move(at, enter.possibleActions(), &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
  }
  // The drop is sent even after a refused enter, so the drop handler must refuse on its own and
  // cannot rely on the enter having been turned down.
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                  Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  outcome.drop_accepted = drop.isAccepted();
  return outcome;
}

DropOutcome DropOnMain(const std::vector<std::string>& uris) {
  return SendDrop(FormMain->Widget(), UriList(uris));
}

// The line the result list should hold for path: the md5sum of the file, three spaces, then the
// path byte for byte.
std::string ResultLine(const std::string& path) { return Md5sumOfFile(path) + "   " + path; }

// Creates every folder of path below the first from bytes, skipping the slash at from itself; the
// last component is never created. With path "/t/d/x/y.txt" and from 4, only "/t/d/x" is made.
// Failures such as an existing folder are ignored.
void MakeParents(const std::string& path, std::size_t from) {
  for (std::size_t slash = path.find('/', from + 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

// prefix extended with nested folders of ASCII names to exactly length bytes; no name is
// longer than 200 bytes.
std::string PathOfLength(std::string prefix, std::size_t length) {
  // Each step spends one byte on '/' and the rest on a name: up to 200 bytes, or 150 bytes when
  // 201 remain, so that at least two bytes stay for the next "/name". Prefix 50 bytes long and
  // length 300: room 249 takes 200, leaving size 251; room 48 then takes 48, giving 300. The
  // letters cycle a..z. A prefix already longer than length comes back unchanged.
  char letter = 'a';
  while (prefix.size() < length) {
    std::size_t room = length - prefix.size() - 1;
    std::size_t take = room <= 200 ? room : (room >= 202 ? 200 : 150);
    prefix += "/" + std::string(take, letter);
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
  }
  return prefix;
}

// The members are built in the order they are declared and destroyed in reverse, so the locale is
// set before the folder and the windows exist.
class DropTest : public ::testing::Test {
 protected:
  // The result list shows text: in a UTF-8 locale every valid path shows as it is.
  void SetUp() override { ASSERT_TRUE(locale_.Ok()) << "the C.UTF-8 locale is missing"; }

  // Every job has ended and all it carried to the list has landed; at least lines lines.
  static bool JobsDone(std::size_t lines) {
    // When WaitForAllJobs fails, the lines are not counted at all.
    return WaitForAllJobs() && ResultLines().size() >= lines;
  }

  ScopedLocale locale_{"C.UTF-8"};
  TempDir dir_;
  MessageBoxRecorder boxes_;
  ProgramWindows windows_;
};

// c sorts last by name and is listed first, so only the order of the list can pick b. The edit box
// must show b and exactly one line, b's, must appear.
TEST_F(DropTest, ThreeFilesHashOnlyTheLastOneListed) {
  std::string c = dir_.Write("c.txt", "third of the names, first in the list");
  std::string a = dir_.Write("a.txt", "alpha");
  std::string b = dir_.Write("b.txt", "the last one listed");

  DropOutcome outcome = DropOnMain({FileUri(c), FileUri(a), FileUri(b)});
  EXPECT_TRUE(outcome.enter_accepted);
  EXPECT_TRUE(outcome.drop_accepted);
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), b);

  ASSERT_TRUE(JobsDone(1));
  EXPECT_EQ(ResultLines(), std::vector<std::string>{ResultLine(b)});
  EXPECT_TRUE(boxes_.Shown().empty());
}

// The two remote entries come after the local file; because they are skipped, the local file stays
// the last usable entry and is the one hashed.
TEST_F(DropTest, RemoteEntriesDoNotCountAsTheLast) {
  std::string local = dir_.Write("local.bin", "here");
  DropOutcome outcome =
      DropOnMain({FileUri(local), "http://example.com/far.txt", "file://otherhost/tmp/x"});
  EXPECT_TRUE(outcome.enter_accepted);
  EXPECT_TRUE(outcome.drop_accepted);
  ASSERT_TRUE(JobsDone(1));
  EXPECT_EQ(ResultLines(), std::vector<std::string>{ResultLine(local)});
}

// None of these lists names a local file; the last holds only a comment line. Each drop must be
// refused and start no thread, and the edit box keeps its earlier text.
TEST_F(DropTest, OnlyRemoteUrlsAreRefusedAndStartNothing) {
  FormMain->edtMD5FileName->SetText("before the drop");
  const std::vector<std::vector<std::string>> lists = {
      {"http://example.com/a.txt"},
      {"file://otherhost/tmp/a.txt", "https://example.com/b", "ftp://example.com/c"},
      {"# just a comment"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.front());
    DropOutcome outcome = DropOnMain(list);
    EXPECT_FALSE(outcome.enter_accepted);
    EXPECT_FALSE(outcome.drop_accepted);
    EXPECT_EQ(TThread::LiveCount(), 0);
  }
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), "before the drop");
  EXPECT_TRUE(ResultLines().empty());
  EXPECT_TRUE(boxes_.Shown().empty());
}

// Plain text that happens to look like a path is not a uri-list, so both the enter and the drop
// are refused.
TEST_F(DropTest, DropWithoutUriListIsRefused) {
  QMimeData mime;
  mime.setText(QStringLiteral("/etc/hostname"));
  QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(FormMain->Widget(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(FormMain->Widget(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_EQ(TThread::LiveCount(), 0);
}

TEST_F(DropTest, WindowThatStoppedAcceptingFilesRefusesDrops) {
  std::string file = dir_.Write("f.txt", "x");
  // Acceptance is turned back on straight after the drop and before any assertion can end the test
  // early, so later tests still get a main window that takes files.
  DragAcceptFiles(FormMain->Handle(), FALSE);
  DropOutcome outcome = DropOnMain({FileUri(file)});
  DragAcceptFiles(FormMain->Handle(), TRUE);
  EXPECT_FALSE(outcome.enter_accepted);
  EXPECT_FALSE(outcome.drop_accepted);
  EXPECT_EQ(TThread::LiveCount(), 0);
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_TRUE(ResultLines().empty());

  // The comparison window never asked for files.
  outcome = SendDrop(FormMD5Cmp->Widget(), UriList({FileUri(file)}));
  EXPECT_FALSE(outcome.enter_accepted);
  EXPECT_FALSE(outcome.drop_accepted);
  EXPECT_EQ(TThread::LiveCount(), 0);
}

TEST_F(DropTest, DropWhileALargeFileIsHashedStartsASecondJobAtOnce) {
  std::string large = dir_.Path() + "/large.bin";
  // 3145728 bytes is 3 MiB of random data; the path is wrapped in single quotes for the shell.
  ASSERT_EQ(std::system(("head -c 3145728 /dev/urandom > '" + large + "'").c_str()), 0);
  std::string small = dir_.Write("small.txt", "dropped while the large one is read");
  ReadGate gate;
  // Reads of the large file are held, so its job stays alive while the second drop arrives.
  gate.Hold(large);

  ASSERT_TRUE(DropOnMain({FileUri(large)}).drop_accepted);
  ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(large); }));
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), large);

  // Held too, so that it is certainly still running when the jobs are counted.
  gate.Hold(small);
  ASSERT_TRUE(DropOnMain({FileUri(small)}).drop_accepted);
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), small);
  ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(small); }));
  // Both jobs are running at once: the second drop did not wait for the first one to finish.
  EXPECT_EQ(TThread::LiveCount(), 2);

  // The second job does not wait for the first.
  gate.Release(small);
  // small's line lands first even though it was dropped second.
  ASSERT_TRUE(WaitUntil([] { return ResultLines().size() == 1; }));
  EXPECT_EQ(ResultLines()[0], ResultLine(small));
  EXPECT_TRUE(WaitUntil([] { return TThread::LiveCount() == 1; }));
  EXPECT_TRUE(gate.Waiting(large));

  gate.Release(large);
  ASSERT_TRUE(JobsDone(2));
  // Once the large file is released, its line comes after small's.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{ResultLine(small), ResultLine(large)}));
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A QProgressBar whose minimum equals its maximum shows Qt's endless busy animation.
TEST_F(DropTest, FilesUnderOneBlockLeaveTheBarStill) {
  // 0, 10 and 1023 bytes are all under one 1024-byte block. After each job the bar must have a
  // range, not the busy state.
  for (const std::string& contents :
       {std::string(), std::string("ten bytes!"), std::string(1023, 'x')}) {
    SCOPED_TRACE(contents.size());
    std::string file = dir_.Write("small" + std::to_string(contents.size()), contents);
    ASSERT_TRUE(DropOnMain({FileUri(file)}).drop_accepted);
    ASSERT_TRUE(WaitForAllJobs());
    // This cast relies on the widget behind pbMD5Process being a QProgressBar.
    auto* bar = static_cast<QProgressBar*>(FormMain->pbMD5Process->Widget());
    EXPECT_LT(bar->minimum(), bar->maximum()) << "the bar shows the busy animation";
  }
  // One line for each of the three drops.
  EXPECT_EQ(ResultLines().size(), 3u);
}

// One file name to drop. name becomes the test's name and the start of the file's contents.
struct NameCase {
  const char* name;
  std::string relative;         // inside the test's folder
  std::size_t length;           // when not 0: the whole path is made this long with nested folders
  const char* shown = nullptr;  // the relative name as the line shows it, escaped; null: as it is
};

// gtest prints a failing parameter through this overload, so the report shows the case's name
// instead of a dump of its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DropNameTest : public DropTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DropNameTest, HashedWholeAndNamedExactly) {
  const NameCase& c = GetParam();
  std::string path = dir_.Path() + "/" + c.relative;
  if (c.length) {
    path = PathOfLength(path, c.length);
    ASSERT_EQ(path.size(), c.length);
  }
  // Starting after dir_.Path() means only the folders inside the test's folder are created.
  MakeParents(path, dir_.Path().size());
  // Write takes a name relative to the test's folder, so the folder and its slash are cut off.
  dir_.Write(path.substr(dir_.Path().size() + 1), std::string("contents of ") + c.name);
  ASSERT_EQ(::access(path.c_str(), R_OK), 0) << "could not create the file";

  DropOutcome outcome = DropOnMain({FileUri(path)});
  EXPECT_TRUE(outcome.enter_accepted);
  EXPECT_TRUE(outcome.drop_accepted);
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), path);

  ASSERT_TRUE(JobsDone(1));
  ASSERT_EQ(ResultLines().size(), 1u);
  const std::string line = ResultLines()[0];
  // A line whose name is escaped begins with a backslash, as md5sum marks it, so the 32-character
  // hash then starts at offset 1.
  EXPECT_EQ(line.substr(c.shown ? 1 : 0, 32), Md5sumOfFile(path))
      << "another file, or none, was hashed";
  if (c.shown) {
    // Bytes that do not decode are shown as their values: the name, not a look-alike.
    EXPECT_EQ(line, "\\" + Md5sumOfFile(path) + "   " + dir_.Path() + "/" + c.shown);
  } else {
    EXPECT_EQ(line, ResultLine(path)) << "the line does not name the file byte for byte";
  }
  // gtest streams the message only on a failure, that is, when at least one box was shown.
  EXPECT_TRUE(boxes_.Shown().empty()) << boxes_.Shown().front().text;
}

// The cases are: names that are not ASCII and contain spaces, in both folder and file; bytes that
// are not valid UTF-8, with shown giving their escaped form; characters that have meaning in a
// URI, which the drop must carry through unchanged; and paths padded to exactly 300 and 4000
// bytes.
INSTANTIATE_TEST_SUITE_P(Names, DropNameTest,
                         ::testing::Values(NameCase{"ChineseAndSpaces",
                                                    "中文 目录/文件 名 (副本).txt", 0},
                                           NameCase{"NotUtf8", "bad\xFF\xFE dir/na\x80me \xC0.bin",
                                                    0, "bad\\xff\\xfe dir/na\\x80me \\xc0.bin"},
                                           NameCase{"PercentAndHash", "100%41 #1 ?.txt", 0},
                                           NameCase{"Bytes300", "three hundred", 300},
                                           NameCase{"Bytes4000", "长 路径", 4000}),
                         [](const ::testing::TestParamInfo<NameCase>& param_info) {
                           // gtest test names take only letters, digits and underscores, so each
                           // case's name is written that way.
                           return std::string(param_info.param.name);
                         });

// A bare form that accepts files and records what the drop handle answers while it is held.
class DropProbe : public TForm {
 public:
  // With no parent and acceptance turned on, the bare window takes file drops like the main window
  // does.
  DropProbe() : TForm(nullptr) { DragAcceptFiles(Handle(), TRUE); }

  UINT count = 0;
  UINT count_with_buffer = 0;
  std::vector<UINT> lengths;
  std::vector<std::string> names;  // copied with a buffer of length + 1
  std::vector<bool> zero_terminated;
  std::vector<bool> nothing_past_zero;
  UINT cut_copied = 0;
  std::string cut;  // name 0 through a 5-byte buffer, canaries after
  // 99 and 'x' are sentinels: any value left over shows the call did not write, while a real 0 or
  // '\0' shows it did.
  UINT one_byte_copied = 99;
  char one_byte = 'x';
  UINT no_room_copied = 99;
  char no_room = 'x';
  UINT past_end = 99;
  UINT past_end_length = 99;

 protected:
  // Every query runs while the drop handle is still held, before DragFinish releases it; all other
  // messages are ignored.
  void WndProc(TMessage& message) override {
    if (message.Msg != WM_DROPFILES) return;
    HDROP drop = reinterpret_cast<HDROP>(message.WParam);
    // Index 0xFFFFFFFF asks for the number of files, and a null buffer makes any other index
    // return a name's length without its terminator.
    count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    char unused[4] = {'u', 'u', 'u', 'u'};
    // Asking for the count must return the same number whether or not a buffer is passed.
    count_with_buffer = DragQueryFileA(drop, 0xFFFFFFFF, unused, sizeof unused);
    for (UINT i = 0; i < count; ++i) {
      UINT length = DragQueryFileA(drop, i, nullptr, 0);
      lengths.push_back(length);
      // length bytes for the name, one for the terminator and eight '#' canaries after it; the
      // size passed in allows exactly name plus terminator.
      std::vector<char> buffer(length + 9, '#');
      UINT copied = DragQueryFileA(drop, i, buffer.data(), length + 1);
      names.push_back(std::string(buffer.data(), copied));
      zero_terminated.push_back(buffer[length] == '\0');
      nothing_past_zero.push_back(std::string(buffer.data() + length + 1, 8) == "########");
    }
    char small[8];
    std::memset(small, '#', sizeof small);
    // With a size of 5, four bytes and a zero are copied and 4 is returned: "/tmp/first name.txt"
    // leaves "/tmp\0###" in the 8-byte array.
    cut_copied = DragQueryFileA(drop, 0, small, 5);
    cut.assign(small, sizeof small);
    // A size of 1 has room only for the terminator, so it copies nothing and returns 0.
    one_byte_copied = DragQueryFileA(drop, 0, &one_byte, 1);
    no_room_copied = DragQueryFileA(drop, 0, &no_room, 0);
    std::vector<char> buffer(64, '#');
    // Index count is one past the last file; asking for it, with or without a buffer, must return
    // 0.
    past_end = DragQueryFileA(drop, count, buffer.data(), 64);
    past_end_length = DragQueryFileA(drop, count, nullptr, 0);
    DragFinish(drop);
  }
};

// The names are an ordinary path with a space, a 4000-byte path ("/" plus 3999 bytes) and a path
// with bytes that are not valid UTF-8. The lengths are counted in bytes.
TEST(DragQueryFileA, CountsLengthsAndCopies) {
  ScopedLocale locale("C.UTF-8");
  const std::string first = "/tmp/first name.txt";
  const std::string second = "/" + std::string(3999, 'n');
  const std::string third = "/tmp/\xFF\xFE\xE4\xB8\xAD";
  DropProbe probe;
  DropOutcome outcome =
      SendDrop(probe.Widget(), UriList({FileUri(first), FileUri(second), FileUri(third)}));
  ASSERT_TRUE(outcome.drop_accepted);

  EXPECT_EQ(probe.count, 3u);
  EXPECT_EQ(probe.count_with_buffer, 3u);
  EXPECT_EQ(probe.lengths, (std::vector<UINT>{static_cast<UINT>(first.size()), 4000u,
                                              static_cast<UINT>(third.size())}));
  EXPECT_EQ(probe.names, (std::vector<std::string>{first, second, third}));
  EXPECT_EQ(probe.zero_terminated, std::vector<bool>(3, true));
  EXPECT_EQ(probe.nothing_past_zero, std::vector<bool>(3, true));

  EXPECT_EQ(probe.cut_copied, 4u);
  EXPECT_EQ(probe.cut, std::string("/tmp\0###", 8)) << "cut to size - 1 and zero-terminated";
  EXPECT_EQ(probe.one_byte_copied, 0u);
  EXPECT_EQ(probe.one_byte, '\0');
  EXPECT_EQ(probe.no_room_copied, 0u);
  EXPECT_EQ(probe.no_room, 'x') << "a buffer of size 0 must not be written";
  EXPECT_EQ(probe.past_end, 0u);
  EXPECT_EQ(probe.past_end_length, 0u);
}

}  // namespace
