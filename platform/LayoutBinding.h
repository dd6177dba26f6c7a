// How a form's unit names, for its layout resource, the fields the layout fills and the handlers
// its events call: the table TForm::ReadLayout takes.
#pragma once

#include <functional>
#include <string>

#include "platform/Classes.h"

// What OnClose decides; its values are the form's (platform/Forms.h).
enum TCloseAction : int;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// One field of a form that its layout resource fills: the component of that name, which must
// be of class T (or derived).
struct LayoutField {
  std::string name;
  std::function<bool(TComponent*)> bind;
};
template <class T>
LayoutField Field(const char* name, T*& slot) {
  return {name, [&slot](TComponent* c) { return (slot = dynamic_cast<T*>(c)) != nullptr; }};
}

// One handler a layout resource may name.
struct LayoutHandler {
  std::string name;
  TNotifyEvent notify;
  TCloseEvent close;
};
template <class F>
LayoutHandler Handler(const char* name, F* form, void (F::*method)(TObject*)) {
  return {name, [form, method](TObject* s) { (form->*method)(s); }, {}};
}
template <class F>
LayoutHandler Handler(const char* name, F* form, void (F::*method)(TObject*, TCloseAction&)) {
  return {name, {}, [form, method](TObject* s, TCloseAction& a) { (form->*method)(s, a); }};
}
