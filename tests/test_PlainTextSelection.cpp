// What the result list and the edit boxes hand to other programs: plain text only. Qt's own
// mime data for a text selection also renders it as HTML and Markdown, in time that grows with
// the square of its length, on the UI thread, as soon as another program asks for any of it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStringList>
#include <string>

#include "platform/Forms.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::ProgramWindows;
using testing_support::ScopedLocale;
using testing_support::WaitForAllJobs;

void Press(QWidget* w, int key, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QCoreApplication::sendEvent(w, &release);
}

class PlainTextSelection : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(locale_.Ok()) << "the C.UTF-8 locale is missing"; }
  ScopedLocale locale_{"C.UTF-8"};
  ProgramWindows windows_;
};

// Lines that would render as markup: the copy must still be their characters, as plain text.
TEST_F(PlainTextSelection, TheListCopiesPlainTextOnly) {
  for (const char* text : {"**粗体** _x_ <b>y</b>", "# 标题", "a\\b"}) {
    FormMain->edtMD5String->SetText(text);
    FormMain->btnMD5StrCompute->Click();
    ASSERT_TRUE(WaitForAllJobs());
  }
  auto* memo = static_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget());
  memo->setFocus();
  QGuiApplication::clipboard()->clear();
  Press(memo, Qt::Key_A, Qt::ControlModifier);
  Press(memo, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
  EXPECT_EQ(data->text().toStdString(), FormMain->mmoMD5->SelText());
  EXPECT_EQ(data->text().count(QLatin1Char('\n')), 3);
}

class PlainTextSelectionOfBox : public PlainTextSelection,
                                public ::testing::WithParamInterface<const char*> {};

// Every edit box: a copy of its text, short or past the length it shows whole.
TEST_P(PlainTextSelectionOfBox, CopiesPlainTextOnly) {
  TEdit* edit = std::string(GetParam()) == "edtMD51"        ? FormMD5Cmp->edtMD51
                : std::string(GetParam()) == "edtMD52"      ? FormMD5Cmp->edtMD52
                : std::string(GetParam()) == "edtMD5String" ? FormMain->edtMD5String
                                                            : FormMain->edtMD5FileName;
  for (std::size_t length : {std::size_t{12}, std::size_t{100000}}) {
    std::string text(length, 'x');
    text.replace(0, 12, "<b>粗体</b>");
    edit->SetText(text);
    QWidget* box = edit->Widget();
    box->setFocus();
    QGuiApplication::clipboard()->clear();
    Press(box, Qt::Key_A, Qt::ControlModifier);
    Press(box, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")}) << length;
    EXPECT_EQ(data->text(), QString::fromStdString(text)) << "a copy of " << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, PlainTextSelectionOfBox,
                         ::testing::Values("edtMD5FileName", "edtMD5String", "edtMD51", "edtMD52"));

}  // namespace
