// What forms do whatever the backend: reading their layout resource, binding its fields and
// handlers, and the form's own properties and events.
#include "platform/Forms.h"

#include <map>

#include "platform/ControlClasses.h"
#include "platform/LayoutResources.h"
#include "platform/LayoutValues.h"
#include "platform/SafeCall.h"

using platform::LayoutObject;
using platform::LayoutProperty;

namespace {
[[noreturn]] void LayoutError(const std::string& resource, int line, const std::string& what) {
  throw EResourceError("Layout " + resource + ", line " + std::to_string(line) + ": " + what);
}
}  // namespace

HWND TForm::Handle() const { return reinterpret_cast<HWND>(const_cast<TForm*>(this)); }
TForm* TForm::FromHandle(HWND handle) { return reinterpret_cast<TForm*>(handle); }

void TForm::WndProc(TMessage&) {}

void TForm::BeforeDestruction() {
  if (on_destroy_) platform::SafeCall([this] { on_destroy_(this); });
}

bool TForm::DoClose() {
  TCloseAction action = caHide;
  if (on_close_) platform::SafeCall([this, &action] { on_close_(this, action); });
  if (action == caNone) return false;
  if (Application->MainForm() == this) Application->Terminate();
  return true;
}

void TForm::ReadFontProperty(const LayoutProperty& p) {
  if (p.name == "Font.Name") {
    font_.name = platform::TextValue(p);
  } else if (p.name == "Font.Height") {
    font_.height = platform::IntValue(p, -platform::kMaxExtent, platform::kMaxExtent);
  } else if (p.name == "Font.Style") {
    enum { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
    int style = platform::SetValue<int>(p, {{"fsBold", kBold},
                                            {"fsItalic", kItalic},
                                            {"fsUnderline", kUnderline},
                                            {"fsStrikeOut", kStrikeOut}});
    font_.bold = (style & kBold) != 0;
    font_.italic = (style & kItalic) != 0;
  } else if (p.name == "Font.Charset" || p.name == "Font.Color") {
    // The charset is the system's narrow one; the colour is the window text's.
    return;
  } else {
    LayoutError(Name(), p.line, "unknown property " + p.name);
  }
  ApplyFont();
}

bool TForm::ReadProperty(const LayoutProperty& p) {
  const std::string& n = p.name;
  if (n == "Caption") {
    ApplyCaption(platform::TextValue(p));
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
    border_style_ = platform::EnumValue<TFormBorderStyle>(p, {{"bsNone", bsNone},
                                                              {"bsSingle", bsSingle},
                                                              {"bsSizeable", bsSizeable},
                                                              {"bsDialog", bsDialog},
                                                              {"bsToolWindow", bsToolWindow},
                                                              {"bsSizeToolWin", bsSizeToolWin}});
    ApplyBounds();
  } else if (n == "BorderIcons") {
    border_icons_ = platform::SetValue<TBorderIcon>(p, {{"biSystemMenu", biSystemMenu},
                                                        {"biMinimize", biMinimize},
                                                        {"biMaximize", biMaximize},
                                                        {"biHelp", biHelp}});
  } else if (n == "FormStyle") {
    form_style_ =
        platform::EnumValue<TFormStyle>(p, {{"fsNormal", fsNormal}, {"fsStayOnTop", fsStayOnTop}});
  } else if (n == "Color") {
    color_ = platform::ColorValue(p);
  } else if (n.compare(0, 5, "Font.") == 0) {
    ReadFontProperty(p);
  } else if (n == "OldCreateOrder" || n == "PixelsPerInch" || n == "TextHeight") {
    // Design-time facts of the layout; layouts are drawn at 96 dpi and scaled from there.
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

bool TForm::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event != "OnDestroy") return false;
  on_destroy_ = handler;
  return true;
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
      if (p.name.compare(0, 2, "On") == 0 &&
          p.value.kind == platform::LayoutValue::Kind::Identifier) {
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
    TComponent* component = platform::CreateComponent(obj.class_name, this);
    if (!component) LayoutError(resource, obj.line, "class " + obj.class_name + " not found");
    if (FindComponent(obj.name)) LayoutError(resource, obj.line, "duplicate name " + obj.name);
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
    if (field == field_by_name.end()) {
      LayoutError(resource, obj.line, "field " + obj.name + " not found");
    }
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
    if (!bound[f.name]) {
      throw EResourceError("Layout " + resource + ": field " + f.name + " missing");
    }
  }
  for (int i = 0; i < ComponentCount(); ++i) Components(i)->ResolveReferences(*this);
  FinishLayout();
}
