// Qt's own texts follow the user's language: under a Chinese locale a message box's button
// and an edit box's menu are Chinese, beside the program's Chinese texts; under C they stay
// Qt's English. Qt reads the locale once, so each runs in a fresh process.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

struct LocaleCase {
  const char* label;
  const char* locale;
  const char* ok;    // the message box's button
  const char* undo;  // the first item of an edit box's menu
};

class QtTranslations : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(QtTranslations, FollowTheUsersLocale) {
  testing_support::ChildRun run =
      testing_support::RunTestInFreshProcess("QtTextsInOneLocale.DISABLED_ButtonAndEditMenu", -1,
                                             {{"LANG", GetParam().locale},
                                              {"LC_ALL", GetParam().locale},
                                              {"LANGUAGE", ""},
                                              {"QM_EXPECTED_OK", GetParam().ok},
                                              {"QM_EXPECTED_UNDO", GetParam().undo}});
  EXPECT_TRUE(run.passed) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Locales, QtTranslations,
                         ::testing::Values(LocaleCase{"Chinese", "zh_CN.UTF-8", "确定", "撤消(&U)"},
                                           LocaleCase{"C", "C.UTF-8", "OK", "&Undo"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& param_info) {
                           return std::string(param_info.param.label);
                         });

TEST(QtTextsInOneLocale, DISABLED_ButtonAndEditMenu) {
  const char* ok = std::getenv("QM_EXPECTED_OK");
  const char* undo = std::getenv("QM_EXPECTED_UNDO");
  ASSERT_TRUE(ok && undo);
  QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                  QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), ok);
  QLineEdit edit;
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().first()->text().split(QLatin1Char('\t')).first().toStdString(), undo);
}

}  // namespace
