// The scene of the graphic area drawn whole for the display mode in force:
// in the machine view the machine's solids, frames, travel box, workpieces,
// tool paths and colliding pair; in the model view the swept envelope, the
// tool, the workpieces and paths; in the machining view the stock with the
// tool as a depth sprite. The drawing operations the redraw is made of
// (trihedra, segments, boxes, the machine) are here too. The redraw itself
// is ecran_redessiner of base/ui_hooks.h, which this module registers, with
// the stock engine's tool display and sprite release of base/scene_hooks.h.
#pragma once

struct CN;
struct ECRAN;
struct ETAT;
struct SOLID;

// Registers the redraw and the machining display's hooks (also done when
// this module is linked in; the front end that builds the graphic area calls
// it so that it is).
void ecran_scene_install();

// Set while the user drags the view (every redraw of the drag is wire).
void ecran_set_en_selection(int on);
int ecran_en_selection();

// 1 when the scene must be drawn through the z-buffer, else 0.
int ecran_zbuffer_requis(CN* cn);
// The scene: pos the tool position (tip, tool axis, head X direction),
// axes the nine machine axis values; null: the state in force. cn may be
// null (no machine: what does not need one is drawn).
void ecran_scene_redessiner(CN* cn, const float* pos, const float* axes);

// An axis trihedron of 10 units of 5 pixels (whatever the scale) at origin
// in the frame matrix (row-major, columns the axes): X with its letter, Y
// with its letter, Z with two arrow heads.
void ecran_dessiner_triedre(const ECRAN* view, const float origin[3], const float matrix[9], int colour);
// p0-p1 taken by origin + matrix p when both are given, projected, drawn.
void ecran_segment(const ECRAN* view, const float* origin, const float* matrix, const float p0[3],
                   const float p1[3], int colour);
// The programming frame's trihedron (axes null: the state's axis values).
void ecran_dessiner_repere_prog(const ECRAN* view, CN* cn, ETAT* etat, const float* axes);
// The machine's solids: elements that hold no table or head, the heads
// (with their tools and holders) and the tables, by the head and table
// display settings.
void ecran_dessiner_machine(const ECRAN* view, CN* cn);
// The 12 edges of the box min..max in the solid's local frame.
void ecran_boite(const ECRAN* view, const SOLID* solid, const float min[3], const float max[3], int colour);
// The travel box from the origin of the rotary element that carries the
// state's table; nothing without one.
void ecran_dessiner_courses(const ECRAN* view, CN* cn, ETAT* etat, const float box[6]);
// The trihedron of the state's table position frame.
void ecran_dessiner_repere_table(const ECRAN* view, CN* cn, ETAT* etat, const float origin[3],
                                 const float matrix[9]);
