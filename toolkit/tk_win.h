// The window table of the toolkit. A window is an index into the table;
// -1 is none. The records never move (the table holds its 30 records from
// the start), but code keeps indices, as a window may be destroyed by any
// callback.
#pragma once
#include <cstdint>

#include "toolkit/platform/plat_types.h"

struct ITEM;
struct TFILE;
struct PICTURE;
struct PlatToolButton;

struct WINDOW {
  int used;         // 1 while the slot holds a window
  uint32_t flags;   // TK_WIN_* kind and state bits
  PlatWin hwnd;     // platform window, 0 for holders
  int parent;       // parent or owner window, -1 none
  PlatMenu hmenu;   // menu of a menu-bar or popup holder
  int x, y;         // position last set by the program
  int w, h;         // client size
  int nitems;
  ITEM* items;      // owned (malloc)
  int item_room;    // items the array holds (0: exactly nitems)
  ITEM* link_item;  // popup holder: the item it belongs to
  void (*resize_cb)(int window, int w, int h);
  void (*expose_cb)(int window);
  void (*mouse_cb)(int window, int button, int x, int y, int phase);  // phase 1 press, 2 drag, 3 release
  void (*event_cb)(int window, ITEM* item, int x, int y);
  void (*command_cb)(int window, int id);
  void (*key_cb)(int window, int code, int is_char);
  TFILE* tfile;     // text of a text list, owned (new)
  int first;        // first visible line, 1-based
  int current;      // current line, 1-based, 0 none
  int column;
  int focus;        // item holding the keyboard focus, -1 none
  int cursor;       // slot of win_cursors
  PICTURE* picture;
  PlatToolButton* tb_buttons;  // owned (new[]) tool-bar buttons of a tool-bar holder
  int tb_count;
};

enum : uint32_t {
  TK_WIN_LIST_ARROWS = 0x1,
  TK_WIN_NATIVE = 0x2,
  TK_WIN_LIST_TITLE = 0x4,
  TK_WIN_LIST_CARET = 0x8,
  TK_WIN_LIST_TEXT2 = 0x10,
  TK_WIN_TABLE = 0x20,
  TK_WIN_DIALOG_KEYS = 0x80,
  TK_WIN_OPEN = 0x100,
  TK_WIN_POPUP = 0x200,
  TK_WIN_MENUBAR = 0x400,
  TK_WIN_LIST = 0x800,
  TK_WIN_DRAG_LEFT = 0x1000,
  TK_WIN_DRAG_TOP = 0x2000,
  TK_WIN_DRAG_RIGHT = 0x4000,
  TK_WIN_DRAG_BOTTOM = 0x8000,
  TK_WIN_NO_EDGE = 0x10000,
  TK_WIN_LIST_EDIT = 0x20000,
  TK_WIN_TOOLBAR = 0x40000,
  // The text list shows a text that another record owns: it is not
  // released with the window.
  TK_WIN_LIST_SHARED = 0x80000,
};

// Form flags of win_create_form.
// WIN_FORM_OWNED: owned by the main window, kept above it (a click in the
// main window does not bury it) and gone with it.
enum { WIN_FORM_ON_TOP = 2, WIN_FORM_CLIP = 4, WIN_FORM_NOT_MAIN = 8, WIN_FORM_OWNED = 16 };

enum { TK_WIN_MAX = 30, TK_WIN_STEP = 5 };

// Toolkit globals.
extern PlatWin win_main_hwnd;  // the main window's platform window, 0 before
extern int win_event_form;     // form of the innermost running event step, -1 at start
extern int win_mouse_buttons;
extern void (*win_timer_cb)(int timer);

// The first free slot, reset; the table grows by 5 slots up to 30. A 31st
// window prints "too many WINDOW" and ends the program with exit code 1.
int tk_win_alloc();
WINDOW* tk_win_reset(WINDOW* w);
// The record of a window; null for an index outside the table.
WINDOW* tk_win(int window);
int tk_win_count();
// Index of the window whose platform window is the main one, -1 when none.
int tk_win_main();
// Makes that slot the main window (start-up and tests).
void tk_win_set_main(int window);
// window >= 0: follows the parents up to a form (0x100) or a window without
// parent. Negative: the first form, or the argument when there is none.
int tk_toplevel(int window);
int tk_first_child(int window);
// The slot that holds that platform window (free slots included, first
// match), -1 none.
int tk_win_of(PlatWin hwnd);

int win_create_form(int flags, int x, int y, int w, int h);
// A holder (flags 0x400 menu bar, 0x40000 tool bar, 0x200 popup) or a
// drawing child; -1 and nothing made for a drawing child whose parent has no
// window.
int win_create_child(int parent, int x, int y, int w, int h, int flags);
void win_show(int window);
void win_move(int window, int x, int y, int w, int h);
void win_set_title_geometry(int window, const char* title, int x, int y, int w, int h);
// Screen size in pixels: the one set by hand when set (start-up without a
// platform, tests), else the platform's; 0 x 0 when unknown.
void win_set_screen_size(int w, int h);
void win_screen_size(int* w, int* h);
// Lowers w and h to the screen's width and height when they exceed them;
// nothing when the screen is unknown.
void win_clamp_screen(int* w, int* h);
void win_clamp_screen2(int* w, int* h);
void win_set_text(int window, const char* text);
void win_screen_pos(int window, int* x, int* y);
void win_minimize(int window);
void win_focus(int window);
// Children first (depth first), then the window itself; nothing for a free
// slot or a negative index.
void win_destroy(int window);
// The frame of a form other than the main window was closed.
void win_close_request(int window);

// One turn of the event loop on the form: 0 when no message (peek) or the
// quit message came, else 1.
int win_event_step(int form, int peek);
int win_event_pending();
// Runs the event step on the form while it stays open (flag 0x100).
void win_modal_loop(int form);
void win_timer(int window, int period_ms, void (*callback)(int timer));
void win_stub();
void win_stub2(int window);
int win_stub_true();

// Greys (disable 1) or enables the entries of the menu bar of that platform
// window, except the entries of items with flag 0x8000.
void win_menubar_enable(PlatWin hwnd, int disable);
// The popup position: a reference window and a point relative to its outer
// top-left corner; with an item of a menu-bar holder, the point is under that
// entry of the bar.
void win_popup_origin(int window, ITEM* item, int x, int y);
void win_popup_get(int* window, int* x, int* y);

// Every slot dropped and the table emptied (toolkit shutdown).
void tk_win_clear_all();
