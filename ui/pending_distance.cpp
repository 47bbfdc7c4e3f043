// Placeholder until the distance tool lands on the picking: removed then.
#include "base/ui_hooks.h"
#include "ui/ui_display.h"
#include "ui/ui_display_internal.h"

void ui_distance_tool() { ui_beep(); }
void ui_distance_item(int, int) {}
