// The application object on Qt: start-up (the locale, the display, translations, the icon),
// the title and the message loop.
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BinaryResources.h"
#include "platform/Forms.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "platform/qt/QtAccessibility.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/QtWindowSystem.h"
#include "platform/qt/QtWindowTitles.h"

namespace platform {
namespace {

// Qt keeps these for ever. No argument of the command line is among them (see QtProcess.h).
int g_argc = 1;
char g_arg0[] = "quillmere";
char* g_argv[] = {g_arg0, nullptr};

// Qt's messages while it opens the display, held until it is known whether it could.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::mutex g_held_mutex;
std::vector<HeldMessage> g_held_messages;

// The one line said when there is no display to open; Qt's own account is several lines
// about plugins and reinstalling, then an abort.
std::string NoDisplayLine() {
  auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  std::string platform = value("QT_QPA_PLATFORM");
  std::string x11 = value("DISPLAY");
  std::string wayland = value("WAYLAND_DISPLAY");
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) {
    return "quillmere: 无法启动显示平台 \"" + platform + "\"";
  }
  if (x11.empty() && wayland.empty()) {
    return "quillmere: 没有可打开的显示（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）";
  }
  std::string named = !x11.empty() ? "DISPLAY=" + x11 : "WAYLAND_DISPLAY=" + wayland;
  return "quillmere: 无法打开显示（" + named + "）";
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt could not open any display: not starting is not success.
    std::string line = NoDisplayLine() + "\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    std::fflush(nullptr);
    ::_exit(EXIT_FAILURE);
  }
  std::lock_guard<std::mutex> lock(g_held_mutex);
  g_held_messages.push_back({type, context.category ? context.category : "", text});
}

void CreateGuiApplication() {
  QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
  // Lives as long as the process, like the objects that reach it.
  new QApplication(g_argc, g_argv);
  qInstallMessageHandler(previous);
  std::vector<HeldMessage> held;
  {
    std::lock_guard<std::mutex> lock(g_held_mutex);
    held.swap(g_held_messages);
  }
  for (const HeldMessage& m : held) {
    QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
    previous(m.type, context, m.text);
  }
}
}  // namespace

}  // namespace platform

void TApplication::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  // A launcher may close the reading end of our stderr (`quillmere 2>&1 | head`): a warning
  // from Qt then fails with EPIPE instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  SetLocaleFromEnvironment();
  if (!QCoreApplication::instance()) {
    platform::ChooseWindowSystem();
    platform::CreateGuiApplication();
  }
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (an edit box's menu, a message box's button) in the user's language.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
  platform::InstallAccessibility();
  platform::WriteLegacyTitles();
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));
  if (const platform::BinaryResource* icon = platform::FindBinaryResource("MAINICON")) {
    QPixmap pixmap;
    if (pixmap.loadFromData(icon->data, static_cast<uint>(icon->size), "PNG")) {
      QApplication::setWindowIcon(QIcon(pixmap));
    }
  }
}

void TApplication::SetTitle(const AnsiString& title) {
  title_ = title;
  if (QCoreApplication::instance()) {
    // The application name is what the desktop groups windows by (WM_CLASS).
    QCoreApplication::setApplicationName(platform::ToQString(title));
  }
}

void TApplication::Run() {
  platform::EndOfProcessWatch watch;
  if (!terminated_ && main_form_) {
    main_form_->Show();
    if (on_run_started_) platform::QueueOnUiThread(on_run_started_);
    if (!terminated_) QApplication::exec();
  }
  Shutdown();
}

void TApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::quit();
}
