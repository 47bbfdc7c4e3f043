// Solids and element models drawn into the graphic area through the view:
// wire records, shaded facets, hidden-face facets or facet edges (with
// vertex normals and collision cell boxes on request). The appearance comes
// from the solid's display mode, the Display menu's option and whether the
// user is picking; entities hidden or shown follow the See option (326).
#pragma once
#include <cstdint>

struct ECRAN;
struct ELEMENT;
struct FACETTE;
struct FILAIRE;
struct SOLID;

// Set by the graphic area while the user picks: every solid is then drawn
// as wire.
void solid_draw_set_selecting(int on);
int solid_draw_selecting();

// The appearance 0 wire, 1 shaded, 2 hidden face, 3 facet edges, with
// normals (option 302), visible value (option 326) and cells (option 320).
// A wire appearance of a solid with facets and no wire records becomes
// facet edges without normals and cells. -1 for a solid never drawn.
int solid_display_mode(const SOLID* s, int* normals, int* visible_value, int* cells);
// Nothing for a free slot or a null element; else the element's solid with
// its entities' visibility.
void elem_draw(const ELEMENT* e, const ECRAN* view);
// The solid in its appearance; e (may be null) gives the entities' visible
// flags (an index outside its list counts as visible).
void solid_draw(const SOLID* s, const ECRAN* view, const ELEMENT* e);
// The same in one colour, without normals and cell boxes; wire runs of any
// entity that is not hidden are drawn.
void solid_draw_colour(const SOLID* s, const ECRAN* view, const ELEMENT* e, uint32_t colour);
// One run of wire records from first (within the solid's records): a point
// record is a cross; a start record sets the previous point, next records
// draw from it, an end record draws its last line and ends the run; a run
// that opens on a next or end record takes it as its start. colour -1: each
// record's own colour. Returns the records used beyond the first.
int solid_draw_wire_run(const ECRAN* view, const SOLID* s, const FILAIRE* first, int colour);
// One facet: Gouraud-shaded by the light of the view, hidden face (outline
// in the colour, interior in the background), or its closed outline (from
// the last vertex to the first, then in order), the vertex normals first
// when with_normals. A facet naming a point or normal the solid lacks draws
// nothing.
void solid_draw_facet_shaded(const ECRAN* view, const SOLID* s, const FACETTE* f, uint32_t colour);
void solid_draw_facet_flat(const ECRAN* view, const SOLID* s, const FACETTE* f, uint32_t colour);
void solid_draw_facet_edges(const ECRAN* view, const SOLID* s, const FACETTE* f, uint32_t colour,
                            int with_normals);
// From the vertex's world point along normal index `normal` turned into the
// world, the axis length, in the axis colour; screen is the point projected.
void solid_draw_normal(const ECRAN* view, const SOLID* s, const float world[3],
                       const float screen[3], int normal);
// A segment of two points in the solid's own coordinates.
void solid_draw_segment(const ECRAN* view, const SOLID* s, const float segment[6], uint32_t colour);
