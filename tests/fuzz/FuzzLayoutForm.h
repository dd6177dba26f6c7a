// A form built from any layout the reader accepts, with a field for every object and a
// handler for every name an event gives: building it either succeeds or throws
// EResourceError, and never computes out of range (the sanitizer builds stop on that).
// REQUIRES: the application's GUI, on this thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FormReader.h"
#include "platform/Forms.h"
#include "platform/LayoutResources.h"
#include "platform/SysUtils.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzLayout.h"

namespace qmfuzz {

inline void CollectNames(const platform::LayoutObject& obj, std::vector<std::string>& fields,
                         std::vector<std::string>& handlers) {
  for (const platform::LayoutProperty& p : obj.properties) {
    if (p.name.compare(0, 2, "On") == 0 &&
        p.value.kind == platform::LayoutValue::Kind::Identifier) {
      handlers.push_back(p.value.text);
    }
  }
  for (const platform::LayoutObject& child : obj.children) {
    fields.push_back(child.name);
    CollectNames(child, fields, handlers);
  }
}

class TFuzzForm : public TForm {
 public:
  TFuzzForm(TComponent* owner, const std::vector<LayoutField>& fields,
            const std::vector<LayoutHandler>& handlers)
      : TForm(owner) {
    ReadLayout("TFUZZFORM", fields, handlers);
  }
};

// True when a form was built.
inline bool FuzzLayoutForm(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::LayoutObject root;
  try {
    root = platform::ParseLayout(text);
  } catch (const EResourceError&) {
    return false;
  }
  std::vector<std::string> field_names, handler_names;
  CollectNames(root, field_names, handler_names);
  std::vector<TComponent*> slots(field_names.size());
  std::vector<LayoutField> fields;
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    TComponent*& slot = slots[i];
    fields.push_back({field_names[i], [&slot](TComponent* c) { return (slot = c) != nullptr; }});
  }
  std::vector<LayoutHandler> handlers;
  for (const std::string& name : handler_names) {
    handlers.push_back({name, [](TObject*) {}, [](TObject*, TCloseAction&) {}});
  }
  TComponent owner(nullptr);
  platform::SetLayoutResourceOverride("TFUZZFORM", text.c_str());
  bool built = false;
  try {
    new TFuzzForm(&owner, fields, handlers);  // owned, and destroyed, by owner
    built = true;
  } catch (const EResourceError&) {
  } catch (...) {
    platform::SetLayoutResourceOverride("TFUZZFORM", nullptr);
    Fail("building a form threw something other than EResourceError");
  }
  platform::SetLayoutResourceOverride("TFUZZFORM", nullptr);
  return built;
}

// What the layout fuzzer runs on each input: the reader's checks, then a form built.
inline void FuzzLayoutAndForm(const std::uint8_t* data, std::size_t size) {
  FuzzLayout(data, size);
  FuzzLayoutForm(data, size);
}

}  // namespace qmfuzz
