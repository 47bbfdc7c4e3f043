// The drawing of the current move's envelope mesh in the model display.
#pragma once

struct ECRAN;

// The mesh through the view in the display's appearance (0 wire, 1 shaded,
// 2 hidden faces, 3 wire with the normals; any other draws nothing):
// cutting faces in the axis colour, trailing caps in the rough colour, the
// others in the rapid colour; deleted facets are skipped.
void usi3mv_draw(const ECRAN* view);
