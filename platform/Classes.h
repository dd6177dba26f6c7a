// Objects, components and events: the ownership model the windows are built on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FormReader.h"
#include "platform/Types.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event handler bound to a method, e.g. a button's OnClick.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A named object that owns the components created with it as owner and destroys them,
// last created first, when it is destroyed.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_[static_cast<size_t>(index)]; }
  // The owned component with this name, or null.
  TComponent* FindComponent(const std::string& name) const;
  // Destroys the owned components, last created first.
  void DestroyComponents();

  // Reads one property of a layout resource. False: there is no such property.
  // Throws EResourceError when the property exists but the value does not fit.
  virtual bool ReadProperty(const platform::LayoutProperty& property);
  // Binds one event property (OnClick = handler). False: there is no such event.
  virtual bool ReadEvent(const std::string& event, const TNotifyEvent& handler);
  // Resolves the names of other components that properties referred to, once all exist.
  virtual void ResolveReferences(TComponent& root);

 private:
  void Remove(TComponent* child);

  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
};

// A list of text lines, e.g. a memo's Lines.
class TStrings : public TObject {
 public:
  // Appends s as a new last line. Callable from any thread: from a worker the call is
  // carried to the UI thread and applied there in the order the worker made it.
  virtual void Add(const AnsiString& s) = 0;
  // REQUIRES: the UI thread.
  virtual int Count() const = 0;
  virtual AnsiString Strings(int index) const = 0;
  virtual AnsiString Text() const = 0;
  virtual void Clear() = 0;
};
