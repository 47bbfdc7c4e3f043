// The drawing of a rough kept as a cell grid, in place of its element's
// solid: the pieces of every cell that holds material, placed with the
// solid's transform.
#pragma once

struct ECRAN;
struct ELEMENT;
struct SOLID;
struct USI3CELL;
struct USI3FCT;

// Nothing when the solid is never drawn (display mode -2) or the slot has
// no grid; else every cell with its material flag in the solid's display
// mode (0 wire, 1 shaded, 2 hidden faces, 3 wire with normals), shaded
// when the solid leaves the choice to the view (-1).
void usi3_grid_draw(const ELEMENT* e, const ECRAN* view);
void usi3_cell_draw(const SOLID* s, const USI3CELL* c, const ECRAN* view, int mode);
// The rapid colour for a facet of bit 7; the tool's colour for a code of 10
// or more (tool code - 10 of its channel's library); else the rough colour.
int usi3_fct_pen(const USI3FCT* f);
