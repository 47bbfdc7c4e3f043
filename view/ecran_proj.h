// Projection of world points through a view into screen or dexel space, its
// inverse, and the shading of a face by the light of the views.
#pragma once

struct ECRAN;

// out = (scale r0 + off_x, off_y - scale r1, scale r2 + off_z), r = rot p; a
// larger depth is nearer. out may be p.
void ecran_projeter(const ECRAN* view, const float p[3], float out[3]);
void ecran_projeter_d(const ECRAN* view, const double p[3], double out[3]);
// Screen point back to the world; out may be s. A view with a zero scale or
// a singular rotation leaves out equal to s. Returns out.
float* ecran_deprojeter(const ECRAN* view, const float s[3], float out[3]);
// Shading of a world normal: ambient + (1 - ambient) |light . rot n|.
float ecran_eclairement(const ECRAN* view, const float n[3]);
