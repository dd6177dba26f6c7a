// Building a form from its layout resource: each object made, placed and read, each field
// filled and each event bound to its handler by name.
#include "platform/LayoutBinding.h"

#include <map>

#include "platform/ControlClasses.h"
#include "platform/Forms.h"
#include "platform/LayoutResources.h"

using platform::LayoutObject;
using platform::LayoutProperty;

namespace {
// Always throws, so a caller may use a failed lookup's result right after this call. The message
// names the resource and the source line.
[[noreturn]] void LayoutError(const std::string& resource, int line, const std::string& what) {
  throw EResourceError("Layout " + resource + ", line " + std::to_string(line) + ": " + what);
}
}  // namespace

void TForm::ReadLayout(const std::string& resource, const std::vector<LayoutField>& fields,
                       const std::vector<LayoutHandler>& handlers) {
  const char* text = platform::FindLayoutResource(resource);
  if (!text) throw EResourceError("Resource " + resource + " not found");
  LayoutObject root = platform::ParseLayout(text);

  // A later field or handler with the same name replaces an earlier one. bound starts empty, so
  // the final check's operator[] yields false for any name never built.
  std::map<std::string, const LayoutField*> field_by_name;
  for (const LayoutField& f : fields) field_by_name[f.name] = &f;
  std::map<std::string, const LayoutHandler*> handler_by_name;
  for (const LayoutHandler& h : handlers) handler_by_name[h.name] = &h;
  std::map<std::string, bool> bound;

  auto read_properties = [&](TComponent* component, const LayoutObject& obj) {
    for (const LayoutProperty& p : obj.properties) {
      // A property is an event when its name starts with On and its value is a bare identifier. An
      // On name holding any other kind of value goes to ReadProperty.
      if (p.name.compare(0, 2, "On") == 0 &&
          p.value.kind == platform::LayoutValue::Kind::Identifier) {
        auto h = handler_by_name.find(p.value.text);
        if (h == handler_by_name.end()) {
          LayoutError(resource, p.line, "handler " + p.value.text + " not found");
        }
        bool ok = false;
        // Only the form's own OnClose takes a close handler. Every other event needs a notify
        // handler, so naming a close handler anywhere else fails as "no event".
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
    // The form owns every component, however deeply it is nested. The duplicate check runs before
    // SetName, against every name taken so far.
    TComponent* component = platform::CreateComponent(obj.class_name, this);
    if (!component) LayoutError(resource, obj.line, "class " + obj.class_name + " not found");
    if (FindComponent(obj.name)) LayoutError(resource, obj.line, "duplicate name " + obj.name);
    component->SetName(obj.name);
    // A control needs a windowed enclosing object, and a menu item needs a popup menu. Anything
    // else must sit directly under the form.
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
    // bind stores the component in the form's member only when the component's class matches, so
    // each layout object needs a field of a fitting class.
    if (!field->second->bind(component)) {
      LayoutError(resource, obj.line, "field " + obj.name + " is not of class " + obj.class_name);
    }
    bound[obj.name] = true;
    read_properties(component, obj);
    // Depth first, in layout order: each object's properties are read before its children are
    // built.
    for (const LayoutObject& child : obj.children) build(child, component);
  };

  SetName(root.name);
  read_properties(this, root);
  for (const LayoutObject& child : root.children) build(child, this);
  // Every declared field must have been filled by some object in the layout.
  for (const LayoutField& f : fields) {
    if (!bound[f.name]) {
      throw EResourceError("Layout " + resource + ": field " + f.name + " missing");
    }
  }
  // ResolveReferences runs on each owned component only once all of them are built and named.
  for (int i = 0; i < ComponentCount(); ++i) Components(i)->ResolveReferences(*this);
  FinishLayout();
}
