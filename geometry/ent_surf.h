// Curves and surfaces of entity bodies: ranges, points, tangents, normals,
// sample counts, the wire outlines of curve entities and the whole-grid mesh
// of a surface. Curves: points, lines, arcs and polylines (B-spline curves
// have their range only); surfaces: tabulated cylinders, surfaces of
// revolution, ruled surfaces and planes.
#pragma once
#include "geometry/ent_body.h"
#include "geometry/solid.h"

void ent_curve_range(int kind, const void* body, double out[2]);
void ent_curve_point(int kind, const void* body, double t, double out[3]);
// Point and unit tangent at t; 1 when the tangent is shorter than 1e-4.
int ent_curve_tangent(int kind, const void* body, double t, double point[3], double tangent[3]);
// Number of sample points for the chordal tolerance; 0 for other kinds.
int ent_curve_npts(int kind, const void* body, double tol);

void ent_surf_range(int kind, const void* body, double u[2], double v[2]);
void ent_surf_point(int kind, const void* body, double u, double v, double out[3]);
// Point and unit normal at (u, v); 1 when the normal is shorter than 1e-4.
int ent_surf_normal(int kind, const void* body, double u, double v, double point[3],
                    double normal[3]);
void ent_surf_gridsize(int kind, const void* body, int* nu, int* nv, double tol);

// Wire outlines of curve entities (entity = index in the element's list).
void ent_wire_point(int entity, const ENT_POINT_BODY* p, SOLID* s);
void ent_wire_line(int entity, const ENT_LINE_BODY* l, SOLID* s);
void ent_wire_curve(int entity, int kind, const void* body, SOLID* s, float tol);
// The surface meshed over its whole parameter range, with its four sides as
// wires.
void ent_surf_wires(int entity, int kind, const void* body, SOLID* s, double tol);
// A face trimmed by its loops. Plane faces are meshed inside their first
// loop; faces over curved surfaces wait for the trimmed tessellation and
// give only their loop wires.
void ent_surf_facets(int entity, const ENT_FACE_BODY* face, SOLID* s, float tol);
