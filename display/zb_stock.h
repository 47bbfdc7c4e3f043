// The stock of the machining display kept up to date move by move: only the
// 30 x 30 cells that a removal marked are drawn again and copied to the
// bitmap, a removed point can be painted at once, and the tool is shown as
// the depth sprite over the stock, then wiped by copying the stock back.
#pragma once

struct BRUT3D;
struct ECRAN;

// Every cell with its modified flag set whose screen rectangle meets the
// graphic image: its 900 columns drawn into the planes (the first record
// when the view looks down, R[2][2] >= 0, else the last), its flag
// cleared, its rectangle copied into the bitmap. A cell wholly off the
// image keeps its flag. Nothing for a null stock or view.
void zb_stock_redraw(BRUT3D* stock, const ECRAN* view);
// Stock pixel (i, j) at depth z through the marking view of the move step,
// painted on the bitmap in the rapid colour at that shade when it lies in
// the image and is at least as near as the planes there (less 0.00005);
// nothing while no marking view is set.
void zb_stock_paint_point(int i, int j, float z, float shade);
// The tool at pos over the changed cells, shown, then wiped from the bitmap
// (the machining display); the whole scene in the other display modes.
void draw_tool_show(int tool, const float pos[9]);
