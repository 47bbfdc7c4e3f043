// The standard orientations of the views.
#pragma once

struct ECRAN;

// Fills the view with preset 1 Top (XY), 2 Side (YZ), 3 Front (ZX), 4 ISO,
// 5 Direct or 6 Invers (machining): defined 1, scale 1, depth offset 0, the
// other offsets at the centre of the graphic area (0 without one). Another
// preset sets the same fields and keeps the view's rotation.
void ui_view_preset(ECRAN* view, int preset);
