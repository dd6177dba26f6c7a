#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>

#include "platform/Forms.h"
#include "platform/qt/QtAccessibility.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtColors.h"
#include "platform/qt/QtFormWindow.h"
#include "platform/qt/QtWindowSystem.h"

using platform::FormWindow;

namespace {

// The frame the system adds around a sizeable window's client area, for forms whose layout
// gives the outer size.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 39;

// Focus moves through each container's controls in tab order, into a container's own
// controls before the next sibling.
void CollectTabChain(const TComponent& owner, const TWinControl* parent,
                     std::vector<QWidget*>& chain) {
  for (TControl* c : platform::ChildrenInTabOrder(owner, parent)) {
    if (c->Widget()->focusPolicy() & Qt::TabFocus) chain.push_back(c->Widget());
    if (auto* w = dynamic_cast<TWinControl*>(c)) CollectTabChain(owner, w, chain);
  }
}

// As the class library does: a window opens with the first control of its tab order that can
// take the focus focused, not the one that had it when the window was last closed.
void FocusFirstControl(const TForm& form) {
  std::vector<QWidget*> chain;
  CollectTabChain(form, &form, chain);
  for (QWidget* w : chain) {
    if (w->isEnabled() && w->isVisibleTo(form.Widget())) {
      w->setFocus(Qt::ActiveWindowFocusReason);
      return;
    }
  }
}

// Every form but the main one belongs to the main window, as a secondary form belongs to its
// owner on Windows: the window system then keeps it above the main window (WM_TRANSIENT_FOR
// on X11, the toplevel's parent on Wayland) even where a stay-on-top request goes unheeded.
void AttachToMainWindow(QWidget& window, QWidget& main) {
  Qt::WindowFlags flags = window.windowFlags();
  if ((flags & Qt::WindowType_Mask) == Qt::Window) {
    // Qt names a transient parent to X11 only for a dialog's window type; the buttons stay
    // those of a window.
    if (!(flags & Qt::CustomizeWindowHint)) {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    }
    window.setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::Dialog);
  }
  main.winId();
  window.winId();
  if (window.windowHandle()->transientParent() != main.windowHandle()) {
    window.windowHandle()->setTransientParent(main.windowHandle());
  }
}

// The frame a window manager draws around window, or the estimate above before it has drawn
// one: left and right alike, the title bar on top.
QMargins FrameMargins(const QWidget& window) {
  QWindow* handle = window.windowHandle();
  QMargins margins = handle && window.isVisible() ? handle->frameMargins() : QMargins();
  if (margins.isNull()) {
    margins =
        QMargins(kFrameWidth / 2, kFrameHeight - kFrameWidth / 2, kFrameWidth / 2, kFrameWidth / 2);
  }
  return margins;
}

// Where a frame of size outer sits centred on area.
QPoint CentredIn(const QRect& area, const QSize& outer) {
  return {area.x() + (area.width() - outer.width()) / 2,
          area.y() + (area.height() - outer.height()) / 2};
}

// Before its first show a window has no frame yet, and is placed by its client area with the
// frame estimated; the window manager frames it once mapped, perhaps otherwise (a dialog's
// frame may differ from the main window's, and its size may be adjusted). Once the frame is
// there, this centres the frame itself on the area (the main window's frame, or the screen's
// work area), then goes.
class FrameCentring final : public QObject {
 public:
  using Area = std::function<std::optional<QRect>()>;
  FrameCentring(QWidget& window, Area area)
      : QObject(&window), window_(window), area_(std::move(area)) {
    window.installEventFilter(this);
    // Without a window manager there is no frame to wait for; nor should a later move by the
    // user be undone.
    QTimer::singleShot(kSettleMs, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        // The native window's own events (Expose) tell when it is mapped.
        if (watched == &window_ && window_.windowHandle() && !watching_window_) {
          window_.windowHandle()->installEventFilter(this);
          watching_window_ = true;
        }
        [[fallthrough]];
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Expose:
        // After the events of the moment: the manager's frame comes with its own.
        QTimer::singleShot(0, this, [this] { Centre(); });
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static constexpr int kSettleMs = 2000;

  void Centre() {
    if (done_) return;
    const std::optional<QRect> frame = platform::DrawnFrame(window_);
    const std::optional<QRect> area = area_();
    if (!frame || !area) return;  // not framed yet
    const QPoint at = CentredIn(*area, frame->size());
    if (frame->topLeft() == at) {
      done_ = true;
      deleteLater();
      return;
    }
    // By the client area, which is what the window system places exactly.
    window_.windowHandle()->setPosition(at + (window_.geometry().topLeft() - frame->topLeft()));
  }

  QWidget& window_;
  Area area_;
  bool watching_window_ = false;
  bool done_ = false;
};

}  // namespace

TForm::TForm(TComponent* Owner) : TWinControl(Owner) {
  auto* window = new FormWindow(this);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  SetWidget(window);
}

TForm::~TForm() {
  // The controls' widgets are children of this window: they go first, with their controls.
  DestroyComponents();
}

AnsiString TForm::Caption() const { return platform::FromQString(Widget()->windowTitle()); }
void TForm::SetCaption(const AnsiString& caption) {
  Widget()->setWindowTitle(platform::ToQString(caption));
}
int TForm::ClientWidth() const { return Widget()->width(); }
int TForm::ClientHeight() const { return Widget()->height(); }

void TForm::ApplyCaption(const std::string& utf8) {
  Widget()->setWindowTitle(platform::FromUtf8(utf8));
}

void TForm::ApplyBounds() {
  QWidget* w = Widget();
  int cw = client_width_ >= 0 ? client_width_ : std::max(0, Width() - kFrameWidth);
  int ch = client_height_ >= 0 ? client_height_ : std::max(0, Height() - kFrameHeight);
  if (border_style_ == bsSingle || border_style_ == bsDialog || border_style_ == bsToolWindow) {
    w->setFixedSize(cw, ch);
  } else {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(cw, ch);
  }
  if (position_ == poDesigned) w->move(Left(), Top());
}

void TForm::PlaceForFirstShow() {
  if (placed_) return;
  placed_ = true;
  QWidget* w = Widget();
  QRect area;
  TForm* main = Application->MainForm();
  if (position_ == poMainFormCenter && main && main != this) {
    // The main window is framed already, by the same window manager: its frame is the best
    // estimate of this one's. A hidden window is moved by its client area.
    QWidget* main_window = main->Widget();
    const QMargins frame = FrameMargins(*main_window);
    const QSize outer = w->size().grownBy(frame);
    w->move(CentredIn(main_window->frameGeometry(), outer) + QPoint(frame.left(), frame.top()));
    QPointer<QWidget> main_pointer(main_window);
    new FrameCentring(*w, [main_pointer]() -> std::optional<QRect> {
      if (!main_pointer) return std::nullopt;
      return platform::DrawnFrame(*main_pointer);
    });
    return;
  }
  if (position_ == poScreenCenter || position_ == poMainFormCenter) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) area = screen->availableGeometry();
  }
  if (area.isValid()) {
    QSize outer = w->frameGeometry().size();
    if (!w->isVisible()) outer = w->size() + QSize(kFrameWidth, kFrameHeight);
    w->move(area.center().x() - outer.width() / 2, area.center().y() - outer.height() / 2);
    // The estimate of the frame is only that: once drawn, the frame itself is centred.
    QPointer<QWidget> window(w);
    new FrameCentring(*w, [window]() -> std::optional<QRect> {
      QScreen* screen =
          window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
      if (!screen) return std::nullopt;
      return screen->availableGeometry();
    });
  }
}

void TForm::Show() {
  QWidget* w = Widget();
  TForm* main = Application->MainForm();
  if (main && main != this) AttachToMainWindow(*w, *main->Widget());
  PlaceForFirstShow();
  const bool opening = !w->isVisible();
  w->show();
  w->raise();
  w->activateWindow();
  if (opening) FocusFirstControl(*this);
}

void TForm::Hide() { Widget()->hide(); }
void TForm::Close() { Widget()->close(); }
bool TForm::Visible() const { return Widget()->isVisible(); }

// Qt moves a window between screens of other scales itself.
void TForm::ChangeDpi(int, int, int, int, int) {}
bool TForm::SizeAtDpi(int, int&, int&) const { return false; }

void TForm::ApplyFont() {
  QWidget* w = Widget();
  QFont font = w->font();
  if (!font_.name.empty()) {
    // SimSun is asked for; these stand in where it is missing, before fontconfig's choice.
    // Noto Sans Mono CJK has SimSun's metrics (Latin half, CJK full width), so captions
    // measure what the layouts were drawn for.
    font.setFamilies({platform::FromUtf8(font_.name), QStringLiteral("SimSun"),
                      QStringLiteral("NSimSun"), QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
  }
  if (font_.height != 0) font.setPixelSize(font_.height < 0 ? -font_.height : font_.height);
  font.setBold(font_.bold);
  font.setItalic(font_.italic);
  w->setFont(font);
}

void TForm::FinishLayout() {
  // Every control shows the form's font. A widget polished by a style sheet (the group
  // boxes, and what they hold) no longer inherits it, so each is given it, then placed again:
  // a label sizes itself to its caption in the font it shows.
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TControl*>(Components(i))) {
      control->Widget()->setFont(Widget()->font());
      control->SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
    }
  }

  platform::NameCaptionlessControls(*this);

  std::vector<QWidget*> chain;
  CollectTabChain(*this, this, chain);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);

  QWidget* w = Widget();
  Qt::WindowFlags flags = Qt::Window;
  if (border_style_ != bsSizeable || (border_icons_ & biMaximize) == 0) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (border_icons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border_icons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (border_icons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (form_style_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
  if (color_ != clBtnFace) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, platform::ToQColor(color_, pal));
    w->setPalette(pal);
  }
  ApplyBounds();
}

namespace platform {

void FormWindow::closeEvent(QCloseEvent* event) {
  if (form_->DoClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace platform
