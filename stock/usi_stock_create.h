// A stock built from the facetted solid of an element, seen through a view.
#pragma once

struct BRUT3D;
struct CN;
struct ECRAN;
struct SOLID;

// Settings of a new rough: resolution 1 to 8 (1), built as a cell grid (0).
extern int usi_rough_scale;
extern int usi_rough_3d;

// Builds the stock of the slot (of usi_stock_minus while the comparison
// builds its reference, interaction mode 4). With a view: the window is set
// up (usi_stock_setup_view) and a new tile grid made; without one the stock
// must already be built, and is emptied in its grid. With fill, every
// visible facet of the element's solid, placed on its table, is
// scan-converted and the stock tidied. 0 done; 1 nothing built (no facet,
// an empty window, no stock to refill); 2 the tile grid refused or not
// allocated (the message is given).
int usi_stock_create(CN* cn, int slot, const ECRAN* view, const int dims[2], int resolution,
                     int fill);
// Frees the stock and gives it a copy of the view and the resolution
// (clamped to 1..8). With dims they are its width and height and the view is
// taken as it is; without, the window is the solid's extent on the graphic
// area (clipped to it), at resolution dexels per pixel. 1 when the window is
// empty.
int usi_stock_setup_view(const SOLID* solid, BRUT3D* stock, const ECRAN* view, const int dims[2],
                         int resolution);
