// Compiled as program code: the layer's headers are all it needs.
#include "platform/Forms.h"

int ProbeUsesLayer() { return Application != nullptr; }
