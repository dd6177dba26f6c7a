// The string box with a text far longer than any it shows whole: it holds every character,
// gives back exactly what it holds, and edits, copies and pastes the whole text, while Qt lays
// out only a part of it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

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

class LongStringBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(locale_.Ok()) << "the C.UTF-8 locale is missing";
    Box()->setFocus();
  }
  static QLineEdit* Box() { return static_cast<QLineEdit*>(FormMain->edtMD5String->Widget()); }
  static void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(Box(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(Box(), &release);
    QCoreApplication::processEvents();
  }
  static void Type(char c) { Press(c, Qt::NoModifier, QString(QLatin1Char(c))); }
  static void Paste(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    Press(Qt::Key_V, Qt::ControlModifier);
  }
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

}  // namespace
