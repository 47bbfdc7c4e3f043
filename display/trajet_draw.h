// The recorded tool path of a channel drawn in the graphic area: its motion
// in the records' colours with tool axes and the compensated path, point
// markers, a highlighted range of statements, the recorded point nearest to
// the pointer and the box of the cutting motion. Points go through the
// store's display transform and the view; segments through draw_line, so
// they are depth-tested in shaded views and batched in wire views.
// Every walk follows the chain from link 0 and never goes past the store's
// link count; a start link outside the chain draws and finds nothing.
#pragma once

struct ECRAN;
struct TRAJET;

// The path from the start link (reached by walking from link 0) up to the
// store's current link when to_current is set, else to the end: motion
// records joined in their colours (a colour outside the ramps is drawn
// black); pieces of one colour shorter than a pixel in x and y merge into
// the next segment; with the Rapide option off no segment ends at a start or
// rapid point; with the Axis option on, pending tool axes in the axis colour
// (axis length of the start-up file); with compensation, the offset path in
// the axis colour. 1 when drawn; 0 when the path has no links, is not
// displayed, or the start link lies outside the walk.
int trajet_dessiner(const TRAJET* path, const ECRAN* view, int start, int to_current,
                    int compensation);
// Over the same walk, a 5-pixel cross in the record's colour at every point
// a pick can find: start, rapid and linear points, and the middle and last
// step of each arc (counted from its type-13 record); intermediate points
// get none.
void trajet_dessiner_points(const TRAJET* path, const ECRAN* view, int start, int to_current);
// The statements from..to in the selection colour, joined to the last motion
// point before from; after to, drawing goes on to the first record of the
// next link at the level of to (so the lines that to expanded into show).
void trajet_dessiner_troncon(const TRAJET* path, const ECRAN* view, int from, int to);
// The recorded point of channel prog nearest to screen (x, y) within 10
// pixels, from the Start option's link up to the current link when the
// Current option is on: its three values, with out = (link, kind): kind 0 a
// point, 2 an arc's middle step, 4 its last step. With markers_only, other
// arc steps are not candidates. Null and (-1, -1) when none; the first
// candidate wins ties. The values stay until the next pick.
const float* trajet_pick(const ECRAN* view, int prog, int x, int y, int out[2], int markers_only);
// Variant on a given store (trajet_pick looks up the channel's store).
const float* trajet_pick_path(const ECRAN* view, const TRAJET* path, int x, int y, int out[2],
                              int markers_only);
// 1 when channel prog (or the store) has a cutting point (linear or arc),
// out = min x, y, z then max x, y, z of them as recorded; else 0 with the
// bounds at 100000 and -100000.
int trajet_boite(int prog, float out[6]);
int trajet_boite_path(const TRAJET* path, float out[6]);
