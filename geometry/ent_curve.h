// Curves of entity bodies (points, lines, arcs and ellipse arcs, rational
// B-splines, polylines): parameter ranges, points, unit tangents, sample
// counts for a chordal tolerance, and the wire outlines they leave in a
// solid. Other kinds leave the outputs untouched (or give 0).
#pragma once
#include "geometry/ent_body.h"
#include "geometry/solid.h"

void ent_curve_range(int kind, const void* body, double out[2]);
void ent_curve_point(int kind, const void* body, double t, double out[3]);
// Point and unit tangent at t; 1 when the tangent is shorter than 1e-4 (left
// unnormalised) or the kind has none.
int ent_curve_tangent(int kind, const void* body, double t, double point[3], double tangent[3]);
// Number of sample points for the chordal tolerance; 0 for other kinds.
int ent_curve_npts(int kind, const void* body, double tol);

void ent_curve_point_f(int kind, const void* body, float t, float out[3]);
void ent_curve_range_f(int kind, const void* body, float out[2]);
int ent_curve_npts_f(int kind, const void* body, float tol);

// Wire outlines of curve entities (entity = index in the element's list);
// each returns the index of its last wire record (-1 when none was written).
int ent_wire_point(int entity, const ENT_POINT_BODY* p, SOLID* s);
int ent_wire_line(int entity, const ENT_LINE_BODY* l, SOLID* s);
int ent_wire_curve(int entity, int kind, const void* body, SOLID* s, float tol);
