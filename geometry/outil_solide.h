// Tool and holder solids: revolved profiles, extruded inserts, holders from
// (diameter, height) pairs or from a model file, with their collision cells.
#pragma once
#include <cstdint>

#include "geometry/outil_lib.h"

struct SOLID;
struct PROFIL;

// The kernel registers the tool library in force (its current machine's or
// channel's); with none registered there is no current library.
void outil_hook_library(OUTILIB* (*current)());
// The tool solid of a tool of the current library, built on first use, and
// its tip offset; null (tip zero) for an unknown tool.
SOLID* outil_solide(int number, float tip[3]);
// The holder solid of a tool of the current library; null when unknown or none.
SOLID* outil_porte_solide(int number);
// Chordal tolerance of tool and holder solids: the model tolerance, or the
// machining tolerance when it is finer (a solid no coarser than the outline
// the stock is cut with).
float outil_tolerance_solide();
// Solid of revolution of n profile points about Z.
void outilgeo_revolution(int n, const float* profile, uint32_t colour, SOLID* s);
// The insert contour extruded over its thickness in -Z.
void outilgeo_plaquette(const OUTIL* t, uint32_t colour, SOLID* s);
// Holder outline and solid from pairs standing on the tool top at l; more
// than six pairs count as six. The pairs are kept in the record.
void outil_porte_profil(OUTIL* t, const OUTIL_PAIRS* pairs, float l);
// The holder of a tool whose geometry is built: nothing when an outline
// exists, else from the record's pairs, else from the model file named by
// holder_name.
void outil_porte_charger(OUTIL* t, float tip[3]);
// A profile into the holder outline, shifted.
void outil_profil_copier(OUTIL* t, const PROFIL* p, const float shift[3]);
// Empties and releases a solid of a tool record; null afterwards.
void outil_solide_liberer(SOLID** s);
