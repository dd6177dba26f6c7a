#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>
#include <clocale>

#include "platform/BinaryResources.h"
#include "platform/Forms.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "platform/qt/QtAccessibility.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtCommandLine.h"
#include "platform/qt/QtSafeCall.h"
#include "platform/qt/QtWindowSystem.h"

// Never destroyed: workers still running at exit may reach them until the process ends.
TApplication* Application = new TApplication;
TScreen* Screen = new TScreen;

namespace platform {
namespace {
int g_argc = 1;
char g_arg0[] = "quillmere";
char* g_default_argv[] = {g_arg0, nullptr};
char** g_argv = g_default_argv;
}  // namespace

void SetCommandLine(int argc, char** argv) {
  if (argc > 0 && argv) {
    g_argc = argc;
    g_argv = argv;
  }
}

void SafeCall(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    Application->ShowException(&e);
  } catch (const std::exception& e) {
    Exception wrapped(e.what());
    Application->ShowException(&wrapped);
  } catch (...) {
    Exception wrapped("");
    Application->ShowException(&wrapped);
  }
}

}  // namespace platform

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  SetLocaleFromEnvironment();
  if (!QCoreApplication::instance()) {
    platform::ChooseWindowSystem();
    // Lives as long as the process, like the objects that reach it.
    new QApplication(platform::g_argc, platform::g_argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (an edit box's menu, a message box's button) in the user's language.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
  platform::InstallAccessibility();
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

void TApplication::Adopt(TForm* form) {
  forms_.push_back(form);
  if (!main_form_) main_form_ = form;
}

void TApplication::Run() {
  if (!terminated_ && main_form_) {
    main_form_->Show();
    if (on_run_started_) QTimer::singleShot(0, [this] { platform::SafeCall(on_run_started_); });
    if (!terminated_) QApplication::exec();
  }
  Shutdown();
}

void TApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::quit();
}

void TApplication::Shutdown() {
  platform::CloseUi();
  std::vector<TForm*> forms;
  forms.swap(forms_);
  if (TThread::LiveCount() > 0) {
    // A job still reads the windows' fields: keep their memory, take the windows away.
    for (TForm* f : forms) f->Hide();
    return;
  }
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    (*it)->BeforeDestruction();
    delete *it;
  }
  main_form_ = nullptr;
}

void TApplication::ShowException(const Exception* e) {
  MessageBox(e ? e->Message().c_str() : "", title_.c_str(), MB_ICONSTOP | MB_OK);
}

int TApplication::MessageBox(const char* Text, const char* Caption, int Flags) {
  MessageBoxRequest request{Text ? Text : "", Caption ? Caption : "", static_cast<UINT>(Flags)};
  if (message_box_handler_) return message_box_handler_(request);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (Flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    case 0x20: icon = QMessageBox::Question; break;
    default: break;
  }
  QWidget* parent = QApplication::activeWindow();
  if (!parent && main_form_) parent = main_form_->Widget();
  QMessageBox box(icon, platform::ToQString(request.caption), platform::ToQString(request.text),
                  QMessageBox::Ok, parent);
  // The text may be a dropped name or other outside text: never markup, never a link.
  box.setTextFormat(Qt::PlainText);
  platform::FitTitle(box);
  box.exec();
  return IDOK;
}

void TScreen::SetCursor(TCursor cursor) {
  platform::RunOnUiThread([this, cursor] { ApplyCursor(cursor); });
}

void TScreen::ApplyCursor(TCursor cursor) {
  cursor_.store(cursor);
  if (!QGuiApplication::instance()) return;
  if (cursor == crDefault) {
    while (override_active_ && QGuiApplication::overrideCursor()) {
      QGuiApplication::restoreOverrideCursor();
    }
    override_active_ = false;
    return;
  }
  Qt::CursorShape shape = cursor == crHourGlass ? Qt::WaitCursor
                          : cursor == crAppStart ? Qt::BusyCursor
                                                 : Qt::ArrowCursor;
  if (override_active_) {
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    override_active_ = true;
  }
}
