// The string box with a text far longer than any it shows whole: it holds every character,
// gives back exactly what it holds, and edits, copies and pastes the whole text, while Qt lays
// out only a part of it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/qt/QtCharset.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::MessageBoxRecorder;
using testing_support::OpenSslMd5;
using testing_support::ProgramWindows;
using testing_support::ResultLines;
using testing_support::ScopedLocale;
using testing_support::WaitForAllJobs;

// Not a repeat of one character, so that a window shown in the wrong place reads wrong.
std::string LongText(std::size_t n) {
  std::string text;
  text.reserve(n);
  for (std::size_t i = 0; text.size() < n; i++) text += std::to_string(i) + ",";
  text.resize(n);
  return text;
}

QLineEdit* StringBox() { return static_cast<QLineEdit*>(FormMain->edtMD5String->Widget()); }

void PressIn(QWidget* box, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(box, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(box, &release);
  QCoreApplication::processEvents();
}

void TypeIn(QWidget* box, const std::string& text) {
  for (char c : text) PressIn(box, c, Qt::NoModifier, QString(QLatin1Char(c)));
}

void PasteIn(QWidget* box, const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  PressIn(box, Qt::Key_V, Qt::ControlModifier);
}

std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

class LongStringBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(locale_.Ok()) << "the C.UTF-8 locale is missing";
    Box()->setFocus();
  }
  static QLineEdit* Box() { return StringBox(); }
  static void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}) {
    PressIn(Box(), key, mods, text);
  }
  static void Type(char c) { Press(c, Qt::NoModifier, QString(QLatin1Char(c))); }
  static void Paste(const std::string& text) { PasteIn(Box(), text); }
  static std::string Held() { return FormMain->edtMD5String->Text(); }

  ScopedLocale locale_{"C.UTF-8"};
  ProgramWindows windows_;
};

TEST_F(LongStringBox, PastedTenMillionCharactersAreHeldWholeAndShownInPart) {
  const std::string text = LongText(10000000);
  FormMain->edtMD5String->SetText("");
  Paste(text);
  EXPECT_TRUE(Held() == text) << "the box holds " << Held().size() << " bytes";
  EXPECT_LT(Box()->text().size(), 100000) << "Qt was given the whole text to lay out";
  EXPECT_TRUE(Box()->text().endsWith(QString::fromStdString(text.substr(text.size() - 100))))
      << "the caret's end of the text is not what is shown";
}

TEST_F(LongStringBox, IsHashedWholeAndShownWholeInItsLine) {
  const std::string text = LongText(300000);
  FormMain->edtMD5String->SetText("");
  Paste(text);
  FormMain->btnMD5StrCompute->Click();
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_TRUE(ResultLines() == std::vector<std::string>{OpenSslMd5(text) + "   " + text});
}

// Each edit as a user makes it, and the whole text it leaves.
TEST_F(LongStringBox, EditsActOnTheWholeText) {
  const std::string text = LongText(200000);
  FormMain->edtMD5String->SetText(text);
  Press(Qt::Key_Home);
  Type('<');
  Press(Qt::Key_End);
  Type('>');
  EXPECT_TRUE(Held() == "<" + text + ">") << "Home and End reach the text's ends";

  // Back across the shown part's edge, character by character, then one typed there.
  for (int i = 0; i < 5000; i++) Press(Qt::Key_Left);
  Type('|');
  std::string expected = "<" + text + ">";
  expected.insert(expected.size() - 5000, "|");
  EXPECT_TRUE(Held() == expected) << "a character typed after moving back 5000";

  Press(Qt::Key_A, Qt::ControlModifier);
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().toStdString() == expected) << "copy of all";
  Paste("pasted over all");
  EXPECT_EQ(Held(), "pasted over all");

  FormMain->edtMD5String->SetText(text);
  Press(Qt::Key_A, Qt::ControlModifier);
  Press(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Held(), "");
  EXPECT_TRUE(QGuiApplication::clipboard()->text().toStdString() == text) << "cut of all";

  FormMain->edtMD5String->SetText(text);
  Press(Qt::Key_A, Qt::ControlModifier);
  Type('z');
  EXPECT_EQ(Held(), "z") << "a character typed over all";

  FormMain->edtMD5String->SetText(text);
  Press(Qt::Key_Home);
  Paste(text);
  EXPECT_TRUE(Held() == text + text) << "a long paste at the start";
}

// A standard key (undo, redo) as the platform's keys give it.
void PressStandard(QWidget* box, QKeySequence::StandardKey which) {
  const QKeyCombination key = QKeySequence::keyBindings(which).value(0)[0];
  PressIn(box, key.key(), key.keyboardModifiers());
}

// ---- A text that shrinks back to a length shown whole, then is edited

// Each row acts on a box as a user would and gives the text the box must then hold.
struct ShrinkRow {
  const char* name;
  std::function<std::string(QLineEdit*)> act;
  bool copied;  // the row ends with a copy of everything: the clipboard holds the text
};

void PrintTo(const ShrinkRow& row, std::ostream* os) { *os << row.name; }

const ShrinkRow kShrinkRows[] = {
    {"EmptiedAfterOneBackspace",
     [](QLineEdit* box) {
       PasteIn(box, std::string(65537, 'a'));
       PressIn(box, Qt::Key_Backspace);
       PressIn(box, Qt::Key_A, Qt::ControlModifier);
       PressIn(box, Qt::Key_Delete);
       return std::string();
     },
     false},
    {"TypedOverAfterHeldBackspace",
     [](QLineEdit* box) {
       PasteIn(box, std::string(66000, 'b'));
       for (int i = 0; i < 470; i++) PressIn(box, Qt::Key_Backspace);
       PressIn(box, Qt::Key_A, Qt::ControlModifier);
       TypeIn(box, "hello");
       return std::string("hello");
     },
     false},
    {"TypedAtTheStartAfterShrinking",
     [](QLineEdit* box) {
       const std::string text = LongText(65538);
       PasteIn(box, text);
       for (int i = 0; i < 3; i++) PressIn(box, Qt::Key_Backspace);
       PressIn(box, Qt::Key_Home);
       TypeIn(box, "x");
       return "x" + text.substr(0, 65535);
     },
     false},
    {"SelectedAllAndCopied",
     [](QLineEdit* box) {
       const std::string text = LongText(65537);
       PasteIn(box, text);
       PressIn(box, Qt::Key_Backspace);
       PressIn(box, Qt::Key_A, Qt::ControlModifier);
       QGuiApplication::clipboard()->setText(QStringLiteral("(nothing copied)"));
       PressIn(box, Qt::Key_C, Qt::ControlModifier);
       return text.substr(0, 65536);
     },
     true},
};

class ShrunkBox : public LongStringBox, public ::testing::WithParamInterface<ShrinkRow> {};

// 计算 hashes what the box shows, whole.
TEST_P(ShrunkBox, MainWindowHashesWhatItShows) {
  FormMain->edtMD5String->SetText("");
  const std::string expected = GetParam().act(StringBox());
  EXPECT_TRUE(StringBox()->text().toStdString() == expected)
      << "the box shows " << StringBox()->text().size() << " characters, not " << expected.size();
  if (GetParam().copied) {
    EXPECT_TRUE(Clipboard() == expected) << "copied " << Clipboard().size() << " characters";
  }
  ASSERT_TRUE(Held() == expected) << "the box holds " << Held().size() << " bytes";
  FormMain->btnMD5StrCompute->Click();
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_TRUE(ResultLines() == std::vector<std::string>{OpenSslMd5(expected) + "   " + expected});
}

// 比较 compares what the boxes show: the second box is given the same text (pasted from the
// first where the row copies it, set directly otherwise).
TEST_P(ShrunkBox, ComparisonWindowComparesWhatItShows) {
  FormMD5Cmp->Show();
  QLineEdit* first = static_cast<QLineEdit*>(FormMD5Cmp->edtMD51->Widget());
  QLineEdit* second = static_cast<QLineEdit*>(FormMD5Cmp->edtMD52->Widget());
  FormMD5Cmp->edtMD51->SetText("");
  FormMD5Cmp->edtMD52->SetText("");
  first->setFocus();
  const std::string expected = GetParam().act(first);
  if (GetParam().copied) {
    second->setFocus();
    PressIn(second, Qt::Key_V, Qt::ControlModifier);
  } else {
    FormMD5Cmp->edtMD52->SetText(expected);
  }
  EXPECT_TRUE(first->text().toStdString() == expected) << "the first box shows otherwise";
  EXPECT_TRUE(second->text().toStdString() == expected) << "the second box shows otherwise";
  MessageBoxRecorder boxes;
  FormMD5Cmp->btnMD5Cmp->Click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(platform::ToQString(boxes.Shown()[0].text).toStdString(), "两个MD5值相同");
  FormMD5Cmp->Hide();
}

INSTANTIATE_TEST_SUITE_P(Rows, ShrunkBox, ::testing::ValuesIn(kShrinkRows),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Keys that arrive together at the shown part's edge

// The caret is taken to 512 characters from the shown part's edge (where the next step moves
// it), then the moves and the typed text are posted at once, as a busy moment delivers them,
// and "Y" is typed after them.
struct BatchRow {
  const char* name;
  bool from_end;  // the caret comes from the text's end, moving left; else from its start
  int moves;
  const char* typed;
};

void PrintTo(const BatchRow& row, std::ostream* os) { *os << row.name; }

const BatchRow kBatchRows[] = {
    {"LeftThenXAtTheStartEdge", true, 1, "X"},
    {"RightThenXAtTheEndEdge", false, 1, "X"},
    {"ThreeLeftsThenAWord", true, 3, "word"},
};

class KeyBatch : public LongStringBox, public ::testing::WithParamInterface<BatchRow> {};

void Post(QWidget* box, int key, const QString& text = {}) {
  QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

TEST_P(KeyBatch, IsAppliedInOrder) {
  const BatchRow& row = GetParam();
  const std::string text = LongText(100000);
  const int near_edge = 4096 - 512;
  FormMain->edtMD5String->SetText(text);
  Press(row.from_end ? Qt::Key_End : Qt::Key_Home);
  for (int i = 0; i < near_edge; i++) Press(row.from_end ? Qt::Key_Left : Qt::Key_Right);
  ASSERT_EQ(Box()->cursorPosition(), row.from_end ? 512 : near_edge) << "not at the edge";

  const int key = row.from_end ? Qt::Key_Left : Qt::Key_Right;
  for (int i = 0; i < row.moves; i++) Post(Box(), key);
  for (const char* c = row.typed; *c; c++) Post(Box(), *c, QString(QLatin1Char(*c)));
  // Everything the batch left queued (timers too) runs before the next key comes.
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Type('Y');

  const std::size_t at = row.from_end ? text.size() - near_edge - row.moves : near_edge + row.moves;
  std::string expected = text;
  expected.insert(at, std::string(row.typed) + "Y");
  EXPECT_TRUE(Held() == expected) << "the typed text went elsewhere: around " << at
                                  << " the box holds " << Held().substr(at - 10, 30);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyBatch, ::testing::ValuesIn(kBatchRows),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- A selection made with Shift, across moves of the shown part

struct SelectionRow {
  const char* name;
  std::function<void()> keys;
  std::size_t start, length;  // what is selected of the 100,000 characters
};

void PrintTo(const SelectionRow& row, std::ostream* os) { *os << row.name; }

// n presses, as a held key gives them: the window repaints once they are all handled.
void Repeat(int n, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  for (int i = 0; i < n; i++) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(StringBox(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(StringBox(), &release);
  }
  QCoreApplication::processEvents();
}

const SelectionRow kSelectionRows[] = {
    {"ShiftEndFromTheStart",
     [] {
       Repeat(1, Qt::Key_Home);
       Repeat(1, Qt::Key_End, Qt::ShiftModifier);
     },
     0, 100000},
    {"CtrlShiftEndFromTheStart",
     [] {
       Repeat(1, Qt::Key_Home);
       Repeat(1, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
     },
     0, 100000},
    {"ShiftHomeFromTheEnd", [] { Repeat(1, Qt::Key_Home, Qt::ShiftModifier); }, 0, 100000},
    {"ShiftEndFromTheMiddle",
     [] {
       Repeat(1, Qt::Key_Home);
       Repeat(300, Qt::Key_Right);
       Repeat(1, Qt::Key_End, Qt::ShiftModifier);
     },
     300, 99700},
    {"ShiftRightAcrossMoves",
     [] {
       Repeat(1, Qt::Key_Home);
       Repeat(10, Qt::Key_Right);
       Repeat(4000, Qt::Key_Right, Qt::ShiftModifier);
     },
     10, 4000},
    {"ShiftLeftAcrossMoves", [] { Repeat(4000, Qt::Key_Left, Qt::ShiftModifier); }, 96000, 4000},
};

class ShiftSelection : public LongStringBox, public ::testing::WithParamInterface<SelectionRow> {};

TEST_P(ShiftSelection, StaysAndActsOnAllItCovers) {
  const SelectionRow& row = GetParam();
  const std::string text = LongText(100000);
  FormMain->edtMD5String->SetText(text);
  row.keys();
  EXPECT_TRUE(Box()->hasSelectedText()) << "nothing is shown selected";
  QGuiApplication::clipboard()->setText(QStringLiteral("(nothing copied)"));
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(Clipboard() == text.substr(row.start, row.length))
      << "copied " << Clipboard().size() << " characters, not " << row.length;
  Press(Qt::Key_Delete);
  EXPECT_TRUE(Held() == text.substr(0, row.start) + text.substr(row.start + row.length))
      << "Delete left " << Held().size() << " of " << text.size() << " characters";

  // Typed over, the same selection gives way to the character.
  FormMain->edtMD5String->SetText(text);
  row.keys();
  Type('Z');
  EXPECT_TRUE(Held() == text.substr(0, row.start) + "Z" + text.substr(row.start + row.length))
      << "typing over the selection left " << Held().size() << " characters";
}

INSTANTIATE_TEST_SUITE_P(Rows, ShiftSelection, ::testing::ValuesIn(kSelectionRows),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With the mouse: a Shift+click moves the caret's end of a selection whose other end lies far
// outside the shown part, and the selection still starts there.
TEST_F(LongStringBox, ShiftClickKeepsTheSelectionsFarEnd) {
  const std::string text = LongText(100000);
  FormMain->edtMD5String->SetText(text);
  Press(Qt::Key_Home);
  Press(Qt::Key_End, Qt::ShiftModifier);
  const QPointF at(5, Box()->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, Box()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(Box(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, Box()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(Box(), &release);
  QCoreApplication::processEvents();
  ASSERT_TRUE(Box()->hasSelectedText());
  Press(Qt::Key_C, Qt::ControlModifier);
  const std::string copied = Clipboard();
  EXPECT_TRUE(copied.size() > 90000 && copied.size() < text.size() &&
              text.compare(0, copied.size(), copied) == 0)
      << "copied " << copied.size() << " characters, not the text's start up to the click";
}

// ---- Undo and redo across moves of the shown part

TEST_F(LongStringBox, UndoAndRedoActOnTheWholeText) {
  const std::string text = LongText(100000);
  FormMain->edtMD5String->SetText(text);
  Type('x');
  Type('y');
  Press(Qt::Key_Home);
  PressStandard(Box(), QKeySequence::Undo);
  EXPECT_TRUE(Held() == text) << "undo of typing, once the shown part has moved";
  PressStandard(Box(), QKeySequence::Redo);
  EXPECT_TRUE(Held() == text + "xy") << "redo of it";

  FormMain->edtMD5String->SetText(text);
  Press(Qt::Key_A, Qt::ControlModifier);
  Press(Qt::Key_Delete);
  ASSERT_EQ(Held(), "");
  PressStandard(Box(), QKeySequence::Undo);
  EXPECT_TRUE(Held() == text) << "undo of deleting everything";
  EXPECT_LT(Box()->text().size(), 100000) << "the restored text is not windowed again";

  FormMain->edtMD5String->SetText("short");
  Press(Qt::Key_End);
  Paste(text);
  Press(Qt::Key_Home);
  PressStandard(Box(), QKeySequence::Undo);
  EXPECT_EQ(Held(), "short") << "undo of a long paste into a short text";
  EXPECT_EQ(Box()->text().toStdString(), "short");
}

}  // namespace
