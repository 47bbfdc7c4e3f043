// Mouse handling of the graphic area: view changes (zoom about a point, zoom
// to a rubber band, pan, rotation, the rotation centre) and the picks handed
// to the dialog in charge, and the view changes the menus call directly.
#pragma once

// What a pick hands the dialog in charge: the pick kind and two words, and
// for a picked scene point that point (null for every other pick).
using VIEW_PICK_CB = void (*)(int kind, int a, int b, const float* point);

// Mouse mode (which pick a plain click makes: 2 scene point, 3 element,
// 4 recorded point, 5 measuring pair, 7 free position, else the program
// under the pointer), with its callback and argument.
void ecran_souris_mode(int mode, VIEW_PICK_CB callback, int argument);
int ecran_souris_lire();
// Calls the pick callback with (a, b) when one is set, then exposes.
void ecran_souris_appel(int a, int b);
int ecran_souris_argument(int argument);
// View action: 0 none, 1 zoom to a rectangle, 2 pick the rotation centre,
// 6 dynamic drag; flag non-zero shows the cross cursor.
void ecran_action(int action, int flag);
int ecran_action_lire();
// 1 while the view action is 6 (held by the scene redraw, which draws wire
// while it lasts).
int ecran_en_selection();
void ecran_deplacer(int dx, int dy);
// dir 1 / -1 moves the view's X offset, 2 / -2 its Y offset.
void ecran_translater(int dir, int pixels);
// About world axis 1 X, 2 Y, 3 Z through the rotation centre (negative axis:
// the other way).
void ecran_rotation(int axis, float degrees);
void ecran_tourner(int dx, int dy);
// x, y: -1 the last position, -2 the centre of the area.
void ecran_zoomer(float factor, int x, int y);
void ecran_zoom_fenetre(int x0, int y0, int x1, int y1);
// The graphic area's mouse callback: phase 1 press, 2 drag, 3 release.
void view_mouse_cb(int window, int button, int x, int y, int phase);

// Mode, callback, action and positions back to their start (tests).
void ecran_mouse_reset();
