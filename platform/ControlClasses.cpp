/*
 * Creates a component from a layout's class name through a table of factories. Each factory builds
 * its class with the given owner, so the new component joins that owner's list. Only the nine
 * listed names are known; any other name gives null and creates nothing.
 */
#include "platform/ControlClasses.h"

#include <map>

#include "platform/Controls.h"

namespace platform {
namespace {

using Factory = TComponent* (*)(TComponent* owner);
template <class T>
TComponent* Make(TComponent* owner) {
  return new T(owner);
}

}  // namespace

TComponent* CreateComponent(const std::string& class_name, TComponent* owner) {
  // The table is built on the first call, thread-safely as C++ guarantees, and names match
  // exactly, case included.
  static const std::map<std::string, Factory> classes = {{"TLabel", &Make<TLabel>},
                                                         {"TEdit", &Make<TEdit>},
                                                         {"TMemo", &Make<TMemo>},
                                                         {"TButton", &Make<TButton>},
                                                         {"TCheckBox", &Make<TCheckBox>},
                                                         {"TGroupBox", &Make<TGroupBox>},
                                                         {"TProgressBar", &Make<TProgressBar>},
                                                         {"TPopupMenu", &Make<TPopupMenu>},
                                                         {"TMenuItem", &Make<TMenuItem>}};
  auto it = classes.find(class_name);
  return it == classes.end() ? nullptr : it->second(owner);
}

}  // namespace platform
