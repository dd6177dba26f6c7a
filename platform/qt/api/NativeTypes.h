// What a control of the layer holds on Qt: its widget, a menu item's action, a popup's menu.
// Only declared here, so that code which includes the layer's headers sees no Qt header.
#pragma once

class QWidget;
class QAction;
class QMenu;

namespace platform {
using NativeWidget = QWidget;
using NativeAction = QAction;
using NativeMenu = QMenu;
}  // namespace platform
