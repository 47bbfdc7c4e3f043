// The highlight of a picked element entity over the image: its wire records
// in the selection colour, all outlines of a face when surfaces were picked,
// and for a polyline pick an arrow along the curve towards the picked end.
#pragma once

struct ECRAN;

// From the entity marker wire of the slot's solid: the run up to its point
// or last record (the following runs of the same entity too for side 2);
// side 1 or -1 adds the arrow of elem_pick_arrow.
void elem_pick_highlight(const ECRAN* view, int slot, int wire, int side);
