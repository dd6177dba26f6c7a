#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <map>

#include "platform/Forms.h"
#include "platform/LayoutResources.h"
#include "platform/qt/QtAccessibility.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtFormWindow.h"
#include "platform/qt/QtLayoutValues.h"
#include "platform/qt/QtSafeCall.h"

using platform::FormWindow;
using platform::LayoutObject;
using platform::LayoutProperty;

namespace {

// The frame the system adds around a sizeable window's client area, for forms whose layout
// gives the outer size.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 39;


using Factory = TComponent* (*)(TComponent* owner);
template <class T>
TComponent* Make(TComponent* owner) {
  return new T(owner);
}
const std::map<std::string, Factory>& Classes() {
  static const std::map<std::string, Factory> classes = {
      {"TLabel", &Make<TLabel>},       {"TEdit", &Make<TEdit>},
      {"TMemo", &Make<TMemo>},         {"TButton", &Make<TButton>},
      {"TCheckBox", &Make<TCheckBox>}, {"TGroupBox", &Make<TGroupBox>},
      {"TProgressBar", &Make<TProgressBar>}, {"TPopupMenu", &Make<TPopupMenu>},
      {"TMenuItem", &Make<TMenuItem>}};
  return classes;
}

[[noreturn]] void LayoutError(const std::string& resource, int line, const std::string& what) {
  throw EResourceError("Layout " + resource + ", line " + std::to_string(line) + ": " + what);
}

// Focus moves through each container's controls in tab order, into a container's own
// controls before the next sibling.
void CollectTabChain(const TComponent& owner, const TWinControl* parent,
                     std::vector<QWidget*>& chain) {
  std::vector<TControl*> children;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(owner.Components(i));
    if (c && c->Parent() == parent) children.push_back(c);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TControl* c : children) {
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

HWND TForm::Handle() const { return reinterpret_cast<HWND>(const_cast<TForm*>(this)); }
TForm* TForm::FromHandle(HWND handle) { return reinterpret_cast<TForm*>(handle); }

void TForm::WndProc(TMessage&) {}

void TForm::BeforeDestruction() {
  if (on_destroy_) platform::SafeCall([this] { on_destroy_(this); });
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
  if (position_ == poMainFormCenter && Application->MainForm() &&
      Application->MainForm() != this) {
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

bool TForm::DoClose() {
  TCloseAction action = caHide;
  if (on_close_) platform::SafeCall([this, &action] { on_close_(this, action); });
  if (action == caNone) return false;
  if (Application->MainForm() == this) Application->Terminate();
  return true;
}

void TForm::ReadFontProperty(const LayoutProperty& p) {
  QWidget* w = Widget();
  QFont font = w->font();
  if (p.name == "Font.Name") {
    // SimSun is asked for; these stand in where it is missing, before fontconfig's choice.
    QString name = platform::TextValue(p);
    // Noto Sans Mono CJK has SimSun's metrics (Latin half, CJK full width), so captions
    // measure what the layouts were drawn for.
    font.setFamilies({name, QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
  } else if (p.name == "Font.Height") {
    int h = platform::IntValue(p, -platform::kMaxExtent, platform::kMaxExtent);
    font.setPixelSize(std::max(1, h < 0 ? -h : h));
  } else if (p.name == "Font.Style") {
    if (p.value.kind != platform::LayoutValue::Kind::Set) platform::BadValue(p, "a set");
    font.setBold(std::count(p.value.items.begin(), p.value.items.end(), "fsBold") > 0);
    font.setItalic(std::count(p.value.items.begin(), p.value.items.end(), "fsItalic") > 0);
  } else if (p.name == "Font.Charset" || p.name == "Font.Color") {
    // The charset is the locale's; the colour is the palette's window text.
  } else {
    LayoutError(Name(), p.line, "unknown property " + p.name);
  }
  w->setFont(font);
}

bool TForm::ReadProperty(const LayoutProperty& p) {
  const std::string& n = p.name;
  if (n == "Caption") {
    Widget()->setWindowTitle(platform::TextValue(p));
  } else if (n == "ClientWidth") {
    client_width_ = platform::IntValue(p, 0, platform::kMaxExtent);
    ApplyBounds();
  } else if (n == "ClientHeight") {
    client_height_ = platform::IntValue(p, 0, platform::kMaxExtent);
    ApplyBounds();
  } else if (n == "Position") {
    position_ = platform::EnumValue<TPosition>(p, {{"poDesigned", poDesigned},
                                                   {"poDefault", poDefault},
                                                   {"poScreenCenter", poScreenCenter},
                                                   {"poMainFormCenter", poMainFormCenter}});
  } else if (n == "BorderStyle") {
    border_style_ = platform::EnumValue<TFormBorderStyle>(
        p, {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable},
            {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow},
            {"bsSizeToolWin", bsSizeToolWin}});
    ApplyBounds();
  } else if (n == "BorderIcons") {
    if (p.value.kind != platform::LayoutValue::Kind::Set) platform::BadValue(p, "a set");
    border_icons_ = 0;
    for (const std::string& item : p.value.items) {
      if (item == "biSystemMenu") border_icons_ |= biSystemMenu;
      else if (item == "biMinimize") border_icons_ |= biMinimize;
      else if (item == "biMaximize") border_icons_ |= biMaximize;
      else if (item == "biHelp") border_icons_ |= biHelp;
      else platform::BadValue(p, "border icons");
    }
  } else if (n == "FormStyle") {
    form_style_ = platform::EnumValue<TFormStyle>(
        p, {{"fsNormal", fsNormal}, {"fsStayOnTop", fsStayOnTop}});
  } else if (n == "Color") {
    color_ = platform::ColorValue(p);
  } else if (n.compare(0, 5, "Font.") == 0) {
    ReadFontProperty(p);
  } else if (n == "OldCreateOrder" || n == "PixelsPerInch" || n == "TextHeight") {
    // Design-time facts of the layout; layouts are drawn at 96 dpi and Qt scales from there.
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

bool TForm::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event == "OnDestroy") {
    on_destroy_ = handler;
    return true;
  }
  return false;
}

void TForm::ReadLayout(const std::string& resource, const std::vector<LayoutField>& fields,
                       const std::vector<LayoutHandler>& handlers) {
  const char* text = platform::FindLayoutResource(resource);
  if (!text) throw EResourceError("Resource " + resource + " not found");
  LayoutObject root = platform::ParseLayout(text);

  std::map<std::string, const LayoutField*> field_by_name;
  for (const LayoutField& f : fields) field_by_name[f.name] = &f;
  std::map<std::string, const LayoutHandler*> handler_by_name;
  for (const LayoutHandler& h : handlers) handler_by_name[h.name] = &h;
  std::map<std::string, bool> bound;

  auto read_properties = [&](TComponent* component, const LayoutObject& obj) {
    for (const LayoutProperty& p : obj.properties) {
      if (p.name.compare(0, 2, "On") == 0 && p.value.kind == platform::LayoutValue::Kind::Identifier) {
        auto h = handler_by_name.find(p.value.text);
        if (h == handler_by_name.end()) {
          LayoutError(resource, p.line, "handler " + p.value.text + " not found");
        }
        bool ok = false;
        if (component == this && p.name == "OnClose" && h->second->close) {
          on_close_ = h->second->close;
          ok = true;
        } else if (h->second->notify) {
          ok = component->ReadEvent(p.name, h->second->notify);
        }
        if (!ok) LayoutError(resource, p.line, obj.class_name + " has no event " + p.name);
        continue;
      }
      if (!component->ReadProperty(p)) {
        LayoutError(resource, p.line, obj.class_name + " has no property " + p.name);
      }
    }
  };

  std::function<void(const LayoutObject&, TComponent*)> build = [&](const LayoutObject& obj,
                                                                     TComponent* enclosing) {
    auto cls = Classes().find(obj.class_name);
    if (cls == Classes().end()) LayoutError(resource, obj.line, "class " + obj.class_name + " not found");
    if (FindComponent(obj.name)) LayoutError(resource, obj.line, "duplicate name " + obj.name);
    TComponent* component = cls->second(this);
    component->SetName(obj.name);
    if (auto* control = dynamic_cast<TControl*>(component)) {
      auto* parent = dynamic_cast<TWinControl*>(enclosing);
      if (!parent) LayoutError(resource, obj.line, obj.name + " needs a windowed parent");
      control->SetParent(parent);
    } else if (auto* item = dynamic_cast<TMenuItem*>(component)) {
      auto* menu = dynamic_cast<TPopupMenu*>(enclosing);
      if (!menu) LayoutError(resource, obj.line, obj.name + " must be inside a popup menu");
      menu->Add(item);
    } else if (enclosing != this) {
      LayoutError(resource, obj.line, obj.name + " must be owned by the form directly");
    }
    auto field = field_by_name.find(obj.name);
    if (field == field_by_name.end()) LayoutError(resource, obj.line, "field " + obj.name + " not found");
    if (!field->second->bind(component)) {
      LayoutError(resource, obj.line, "field " + obj.name + " is not of class " + obj.class_name);
    }
    bound[obj.name] = true;
    read_properties(component, obj);
    for (const LayoutObject& child : obj.children) build(child, component);
  };

  SetName(root.name);
  read_properties(this, root);
  for (const LayoutObject& child : root.children) build(child, this);
  for (const LayoutField& f : fields) {
    if (!bound[f.name]) throw EResourceError("Layout " + resource + ": field " + f.name + " missing");
  }
  for (int i = 0; i < ComponentCount(); ++i) Components(i)->ResolveReferences(*this);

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
