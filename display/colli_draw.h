// The recorded colliding pair drawn in front of the scene: both solids in
// the rapid colour, the facet each side hit, and the contact segment.
#pragma once

struct CN;
struct ECRAN;

// For side 0 then 1 with a kind 1 to 6 and a non-negative index and facet:
// the side's solid (machine element, workpiece slot in use, head tool or
// holder) one depth unit in front, its hit facet's outline one more, and on
// side 0 the segment between the two contact points; the view's depth
// offset is given back. Nothing when no pair is recorded.
void colli_draw_pair(CN* cn, ECRAN* view);
