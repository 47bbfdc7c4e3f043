// What the stock engine and the views ask of the machining display, below
// the display's floor: the tool shown at a position after a move, one stock
// point painted at once, the tool sprite dropped so that it is rendered
// again. The display registers its own; with none each does nothing, as
// the program does without a graphic area.
#pragma once

// Shows tool number `tool` at pos (tip, tool axis, head X direction) over
// the changed cells of the stock (the machining display), or redraws the
// whole scene in the other display modes.
void draw_tool_at(int tool, const float pos[9]);
void draw_hook_tool_at(void (*show)(int tool, const float pos[9]));

// Stock pixel (i, j) removed at depth z with its shade (0..1), painted on
// the graphic image while the immediate stock display is on.
void zb_stock_point(int i, int j, float z, float shade);
void zb_hook_stock_point(void (*paint)(int i, int j, float z, float shade));

// The tool sprite's planes freed (a view change, a new machining run).
void zb_sprite_free();
void zb_hook_sprite_free(void (*release)());
