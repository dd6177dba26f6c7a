// The UI thread on Qt: the thread of the application object, woken by one queued call.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/Backend.h"
#include "platform/UiThread.h"

namespace platform {

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool WakeUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  QMetaObject::invokeMethod(
      app, [] { DrainUiQueue(); }, Qt::QueuedConnection);
  return true;
}

}  // namespace platform
