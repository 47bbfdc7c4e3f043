// The window table of the toolkit. A window is an index into the table; a
// pointer returned by tk_win stays valid only until the next window is made.
#pragma once
#include <cstdint>

struct WINDOW {
  int used;       // 1 while the slot holds a window
  uint32_t flags; // kind and state bits
  uint32_t hwnd;  // native window handle, 0 none
  int parent;     // owner window, -1 none
  uint32_t hmenu;
  int x, y;       // position last set by the program
  int w, h;       // client size
};

enum { TK_WIN_MAX = 30, TK_WIN_STEP = 5 };

// The first free slot, reset; the table grows by 5 slots up to 30. A 31st
// window ends the program with exit code 1.
int tk_win_alloc();
WINDOW* tk_win_reset(WINDOW* w);
// The record of a window; null for an index outside the table.
WINDOW* tk_win(int window);
int tk_win_count();

// The main window (first form made without flag 8), -1 when there is none.
int tk_win_main();
void tk_win_set_main(int window);

// Screen size in pixels; 0 x 0 when unknown (no display), and then nothing
// is clamped. Tests and the display backend set it.
void win_set_screen_size(int w, int h);
void win_screen_size(int* w, int* h);
// Lowers w and h to the screen's width and height when they exceed them.
void win_clamp_screen(int* w, int* h);
void win_clamp_screen2(int* w, int* h);

// Every window slot dropped, no main window (toolkit shutdown, tests).
void tk_win_clear_all();
