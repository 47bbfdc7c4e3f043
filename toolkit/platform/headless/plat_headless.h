// The headless backend: a virtual screen and clock, input injected by tests
// and a script of steps that modal loops run when they wait.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "toolkit/platform/plat_backend.h"
#include "toolkit/platform/plat_types.h"

// Injected input, in screen coordinates; buttons 1 left, 2 middle, 3 right.
void plat_test_mouse_move(int sx, int sy);
void plat_test_mouse_button(int button, bool down);
// Moves to the point of the window's client area, presses and releases.
void plat_test_click(PlatWin w, int x, int y, int button = 1);
// Clicks the middle of a screen rectangle.
void plat_test_click_screen(PlatRect r, int button = 1);
// Key down and up with the character it gives (0 none).
void plat_test_key(int vk, int ch = 0);
void plat_test_key_down(int vk, int ch = 0);
void plat_test_key_up(int vk);
// Every character as its key (letters, digits, blanks and punctuation).
void plat_test_type(const char* text);
void plat_test_close(PlatWin top);
void plat_test_resize(PlatWin top, int w, int h);
void plat_test_advance_ms(int ms);
// Wheel notches at the pointer, positive up.
void plat_test_wheel(int notches);
// Whether a menu loop or a dropped list holds the pointer.
bool plat_test_pointer_grabbed();
// The text the program offers in a selection ("" when it offers none), and
// another program's text offered to it.
std::string plat_test_selection(PlatSelection which);
void plat_test_set_selection(PlatSelection which, const std::string& text);

// A step runs when a loop waits with nothing queued. With a form title, the
// step first checks that the form taking keys has that title.
void plat_test_step(const std::string& expect_form, std::function<void()> act);
// Steps that open the bar menu entry and choose through the labels of the
// path (the "&" left out), e.g. {"File", "Open"}.
void plat_test_menu(PlatWin form, const std::vector<std::string>& path);
int plat_test_steps_left();
void plat_test_steps_clear();

// What a wait with no step left does: by default it throws PlatStall (a
// std::runtime_error) whose text names the waiting form, so a test fails
// instead of hanging.
struct PlatStall;
void plat_test_set_stall(std::function<void(const std::string& what)> handler);

int plat_test_beeps();
PlatCursor plat_test_cursor();

// The whole screen (z-ordered top-levels on the desktop) or one top-level.
void plat_test_screen(PlatSurface* out);
bool plat_test_png(PlatWin top_or_0, const char* path);
