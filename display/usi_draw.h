// The dexel stock shown in the machining display: every pixel of the stock
// as one point of its visible surface (the first record for a view looking
// at the front, R[2][2] >= 0, else the last), coloured by the tool that cut
// it and shaded by its stored lighting; the thickness display of the
// comparison; the stock's model as wire; the envelope polygons for
// inspection; and the pick that tells which move cut a stock pixel.
#pragma once
#include <cstdint>

struct BLOC;
struct BRUT3D;
struct ECRAN;
struct RECORD;

// Dexel (column, row, depth) to the screen through the diagonal of the
// view's rotation: x = scale R00 column + off_x, y = off_y - scale R11 row,
// depth = R22 depth. out may be in.
void usi_dexel_to_screen(const ECRAN* view, const float in[3], float out[3]);
// 1 when the view shows a pixel's first record (R[2][2] >= 0), 0 its last.
int usi_visible_first(const ECRAN* view);
// Pen of a record: the rough colour for the initial stock (code below 10);
// else the colour of tool code - 10 in the library of channel ident >> 27
// (the rough colour without a library).
int usi_rec_colour(uint32_t ident, uint8_t colour_code);
// The record of pixel x of row y of tile b that a view shows: its first
// when first is set, else its last; false for a pixel without a list.
bool usi_visible_record(const BRUT3D* s, const BLOC* b, int y, int x, int first, RECORD* out);
// The record beside that one into the material (the other end of the
// visible interval): the second for the first, the one before the last for
// the last; false for a list of one record or none.
bool usi_partner_record(const BRUT3D* s, const BLOC* b, int y, int x, int first, RECORD* out);
// The visible record of every pixel of every active tile (tiles, rows and
// pixels in index order) as draw_dexel at the view's scale: alert surfaces
// (shade bit 7) in the rapid colour at full intensity, others at shade / 127.
// Clears every tile's modified flag.
void usi_stock_draw_points(BRUT3D* s, const ECRAN* view);
// One pixel: a null record the background at depth -100000 (the pixel
// becomes empty); else that record (the visible one of its list) as
// usi_stock_draw_points draws it.
void usi_dexel_draw(const ECRAN* view, int column, int row, const RECORD* rec);
// The thickness display: a pixel whose visible record has a partner is drawn
// (draw_dexel_z) when its thickness along the surface normal is at least
// usi_cart_low x scale, in the rapid colour above usi_cart_high x scale,
// else in its pen. Clears every tile's modified flag.
void usi_stock_draw_shaded(BRUT3D* s, const ECRAN* view);
// The wire records of the model of the stock's element slot, through the
// stock's view into dexel space and then through the given view.
void usi_element_draw(BRUT3D* s, const ECRAN* view);
// The move that cut the current slot's stock under screen (x, y) of the
// current view: its link, with channel and tool; out = dexel column, row and
// depth of the visible record. -1 (channel and tool -1) outside the stock,
// on the initial stock, for ident 0 or for a view that is not diagonal.
int usi_pick(int x, int y, int* channel, int* tool, float out[3]);
// The polygon envelope of the current move through the view in the
// appearance option: outlines, shaded, hidden faces, or outlines with the
// normals (length kind x axis length) when the axis flag is on.
void usi3mv_poly_draw(const ECRAN* view);
