// Compiled as program code, this must not compile: program code never reaches Qt.
#include <QWidget>

#include "platform/Forms.h"

int ProbeIncludesQt() { return sizeof(QWidget) > 0; }
