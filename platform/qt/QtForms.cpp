#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/Forms.h"
#include "platform/qt/QtAccessibility.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtColors.h"
#include "platform/qt/QtFormWindow.h"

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
  if (position_ == poMainFormCenter && Application->MainForm() && Application->MainForm() != this) {
    area = Application->MainForm()->Widget()->frameGeometry();
  } else if (position_ == poScreenCenter || position_ == poMainFormCenter) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) area = screen->availableGeometry();
  }
  if (area.isValid()) {
    QSize outer = w->frameGeometry().size();
    if (!w->isVisible()) outer = w->size() + QSize(kFrameWidth, kFrameHeight);
    w->move(area.center().x() - outer.width() / 2, area.center().y() - outer.height() / 2);
  }
}

void TForm::Show() {
  QWidget* w = Widget();
  TForm* main = Application->MainForm();
  if (main && main != this) AttachToMainWindow(*w, *main->Widget());
  PlaceForFirstShow();
  w->show();
  w->raise();
  w->activateWindow();
}

void TForm::Hide() { Widget()->hide(); }
void TForm::Close() { Widget()->close(); }
bool TForm::Visible() const { return Widget()->isVisible(); }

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
