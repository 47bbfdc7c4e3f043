// Scan conversion into dexel lists: convex polygons and spheres given in
// dexel space (x column, y row, depth, lighting 0..1 per vertex), and the
// rules by which a pixel keeps the depths it is given.
#pragma once

struct BRUT3D;

// What a covered pixel does with a depth and a lighting.
using USI_PUT = void (*)(BRUT3D* target, int x, int y, float depth, float lighting);

// Calls put for every pixel (x, y) of the window [x0, x1) x [y0, y1) whose
// centre lattice point lies in the polygon: rows y with y_top <= y < y_bottom
// on each edge, columns with left < x <= right. Two polygons sharing an edge
// never both take, nor both miss, a pixel along it. Depth and lighting are
// interpolated linearly. Vertices that are not finite draw nothing.
void usi_scan_polygon(BRUT3D* target, int x0, int y0, int x1, int y1, int n,
                      const float (*vertices)[4], USI_PUT put);
// Front and back of a sphere (centre x, y, depth; radius in dexels) into the
// tool stock with usi_put_span, lit by the light of the views. A sphere of
// no radius, and the rows and columns where it has no width, draw nothing.
void usi_scan_sphere(BRUT3D* tool_stock, int x0, int y0, int x1, int y1, const float centre[4],
                     float radius);
// The same through another span rule.
void usi_scan_sphere(BRUT3D* tool_stock, int x0, int y0, int x1, int y1, const float centre[4],
                     float radius, USI_PUT put);

// Filling a stock: the depth joins the pixel's list in decreasing order,
// unless the list already holds one closer than 5e-5 x scale; the record is
// of the initial stock (ident -1, colour the stock's slot). Pixels outside
// the tile grid are ignored.
void usi_put_depth(BRUT3D* stock, int x, int y, float depth, float lighting);
// The same into the tool stock's one tile (pixel relative to its origin),
// with the move's ident, the tool's colour code and the shade flag base
// that the tool stock holds.
void usi_put_depth_tool(BRUT3D* tool_stock, int x, int y, float depth, float lighting);
// One interval per pixel of the tool stock: the largest and the smallest
// depth given.
void usi_put_span(BRUT3D* tool_stock, int x, int y, float depth, float lighting);
