/*
 * Simulates a window system in memory: the screen size, clock, cursor, beeps and selections are
 * plain variables, and the plat_test_ functions pass input to the platform core through the
 * plat_input_ calls. Modal loops are driven by a queue of steps: plat_test_step adds one at the
 * back, and hl_wait runs the one at the front. A wait that finds no step, or the wrong form,
 * reports to the stall handler and throws PlatStall. Opening the backend empties the queue and
 * resets the clock, so steps and time set up before it are lost.
 */
#include "toolkit/platform/headless/plat_headless.h"

#include <deque>
#include <stdexcept>

#include "toolkit/platform/plat_backend.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_png.h"
#include "toolkit/platform/plat_win.h"

// Defined outside the unnamed namespace because the header declares it in the global one; inside,
// it would be a different type from the PlatStall declared there.
struct PlatStall : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace {

struct Step {
  std::string expect;
  std::function<void()> act;
};

int screen_w = 1280, screen_h = 1024;
int64_t clock_ms = 0;
int beeps = 0;
PlatCursor cursor = PlatCursor::Arrow;
std::deque<Step> steps;
std::function<void(const std::string&)> stall;
bool grabbed = false;
std::string selections[2];
// True when the program offered the text through hl_selection_set, false when a test supplied it
// as another program's. Both arrays are indexed by PlatSelection.
bool owned[2] = {false, false};

// A width or height of zero or less falls back to 1280 or 1024. The stall handler is not reset, so
// it carries over from one opening to the next.
bool hl_open(const PlatConfig& cfg) {
  screen_w = cfg.screen_w > 0 ? cfg.screen_w : 1280;
  screen_h = cfg.screen_h > 0 ? cfg.screen_h : 1024;
  clock_ms = 0;
  beeps = 0;
  cursor = PlatCursor::Arrow;
  steps.clear();
  grabbed = false;
  for (int i = 0; i < 2; i++) selections[i].clear(), owned[i] = false;
  return true;
}

void hl_close() { steps.clear(); }
int64_t hl_now() { return clock_ms; }
void hl_pump() {}

// The timeout is ignored and the clock does not move: a call runs one step and returns to the loop
// that waited.
void hl_wait(int) {
  if (steps.empty()) {
    std::string what = std::string("headless: a loop waits with no scripted step left, on the form \"") +
                       plat_active_title() + "\"";
    // The handler only gets the report first; if it returns, the throw still ends the wait.
    if (stall) stall(what);
    throw PlatStall(what);
  }
  // Taken off the queue before it runs, because the action may add steps or enter a loop that
  // waits itself and then needs the next step.
  Step s = std::move(steps.front());
  steps.pop_front();
  if (!s.expect.empty() && s.expect != plat_active_title()) {
    std::string what = "headless: the step expected the form \"" + s.expect + "\", the waiting form is \"" +
                       plat_active_title() + "\"";
    if (stall) stall(what);
    throw PlatStall(what);
  }
  if (s.act) s.act();
}

void hl_screen(int* w, int* h) {
  *w = screen_w;
  *h = screen_h;
}

void hl_nothing(PlatWin) {}
void hl_cursor(PlatCursor c) { cursor = c; }
void hl_beep() { beeps++; }
void hl_grab(bool on) { grabbed = on; }

void hl_selection_set(PlatSelection which, const std::string& text) {
  selections[static_cast<int>(which)] = text;
  owned[static_cast<int>(which)] = true;
}

bool hl_selection_get(PlatSelection which, std::string* text) {
  int i = static_cast<int>(which);
  // An empty text the program offered still counts as a selection; an empty one set by a test
  // means there is none.
  if (selections[i].empty() && !owned[i]) return false;
  *text = selections[i];
  return true;
}

// The label as a test writes it: "&Open\tCtrl+O" becomes "Open".
std::string bare(const char* label) {
  std::string s;
  for (const char* p = label; *p && *p != '\t'; p++)
    if (*p != '&') s += *p;
  return s;
}

int find_entry(PlatMenu m, const std::string& label) {
  const char* l;
  for (int i = 0; plat_menu_entry(m, i, &l, nullptr, nullptr, nullptr); i++)
    if (bare(l) == label) return i;
  return -1;
}

void stall_now(const std::string& what) {
  if (stall) stall(what);
  throw PlatStall(what);
}

}  // namespace

// The entries are matched to PlatBackendOps by position, so their order must follow that struct.
// The null is present: no frames are shown.
const PlatBackendOps plat_headless_ops = {hl_open,    hl_close,   hl_now,  hl_pump,   hl_wait, hl_screen,
                                          hl_nothing, hl_nothing, hl_nothing, nullptr, hl_cursor, hl_beep,
                                          hl_grab,    hl_selection_set, hl_selection_get};

bool plat_test_pointer_grabbed() { return grabbed; }

std::string plat_test_selection(PlatSelection which) {
  return owned[static_cast<int>(which)] ? selections[static_cast<int>(which)] : std::string();
}

void plat_test_set_selection(PlatSelection which, const std::string& text) {
  selections[static_cast<int>(which)] = text;
  owned[static_cast<int>(which)] = false;
}

void plat_test_wheel(int notches) { plat_input_wheel(notches); }

void plat_test_mouse_move(int sx, int sy) { plat_input_pointer(sx, sy); }
void plat_test_mouse_button(int button, bool down) { plat_input_button(button, down); }

void plat_test_click(PlatWin w, int x, int y, int button) {
  PlatPoint s = plat_to_screen(w, {x, y});
  plat_input_pointer(s.x, s.y);
  plat_input_button(button, true);
  plat_input_button(button, false);
}

void plat_test_click_screen(PlatRect r, int button) {
  plat_input_pointer(r.x + r.w / 2, r.y + r.h / 2);
  plat_input_button(button, true);
  plat_input_button(button, false);
}

void plat_test_key_down(int vk, int ch) { plat_input_key(vk, true, ch); }
void plat_test_key_up(int vk) { plat_input_key(vk, false, 0); }

void plat_test_key(int vk, int ch) {
  plat_input_key(vk, true, ch);
  plat_input_key(vk, false, 0);
}

// The key code of a letter is its capital, while the character stays as typed: 'a' sends key 65
// with character 97. A line feed is sent as 13, like a carriage return; punctuation has key code
// 0.
void plat_test_type(const char* text) {
  for (const char* p = text; p && *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    int vk = 0;
    if (c >= 'a' && c <= 'z') vk = c - 32;
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') vk = c;
    else if (c == '\r' || c == '\n') vk = 13, c = 13;
    else if (c == '\t') vk = 9;
    plat_test_key(vk, c);
  }
}

void plat_test_close(PlatWin top) { plat_input_close(top); }

void plat_test_resize(PlatWin top, int w, int h) {
  PlatRect r = plat_win_rect(top);
  plat_input_configure(top, {r.x, r.y, w, h});
}

// Negative amounts are ignored, so the clock never runs backwards.
void plat_test_advance_ms(int ms) { clock_ms += ms > 0 ? ms : 0; }

void plat_test_step(const std::string& expect_form, std::function<void()> act) {
  steps.push_back({expect_form, std::move(act)});
}

// The bar entry is clicked at once; each further label becomes a step at the back of the queue,
// behind steps already waiting there.
void plat_test_menu(PlatWin form, const std::vector<std::string>& path) {
  if (path.empty()) return;
  PlatMenu bar = plat_win_get_menu(form);
  int top = find_entry(bar, path[0]);
  if (top < 0) stall_now("headless: the bar has no entry \"" + path[0] + "\"");
  plat_test_click_screen(plat_menu_item_rect(form, top));
  for (size_t k = 1; k < path.size(); k++) {
    std::string label = path[k];
    // The label is captured by value because path may be gone when the step runs.
    plat_test_step("", [label, k] {
      PlatWin pops[16];
      int n = plat_menu_open_popups(pops, 16);
      if (n < static_cast<int>(k)) stall_now("headless: no menu open for \"" + label + "\"");
      // Label k is looked up in the k-th open popup: for {"File", "Open"}, "Open" has k = 1 and is
      // sought in pops[0].
      PlatWin pop = pops[k - 1];
      int i = find_entry(plat_menu_popup_menu(pop), label);
      if (i < 0) stall_now("headless: the menu has no entry \"" + label + "\"");
      plat_test_click_screen(plat_menu_popup_item_rect(pop, i));
    });
  }
}

int plat_test_steps_left() { return static_cast<int>(steps.size()); }
void plat_test_steps_clear() { steps.clear(); }
void plat_test_set_stall(std::function<void(const std::string&)> handler) { stall = std::move(handler); }
int plat_test_beeps() { return beeps; }
PlatCursor plat_test_cursor() { return cursor; }

void plat_test_screen(PlatSurface* out) {
  plat_surface_resize(out, screen_w, screen_h);
  plat_screen_compose(out);
}

bool plat_test_png(PlatWin top, const char* path) {
  if (top) return plat_png_write(plat_win_frame(top), path);
  PlatSurface* s = plat_surface_new(screen_w, screen_h);
  plat_test_screen(s);
  bool ok = plat_png_write(s, path);
  plat_surface_free(s);
  return ok;
}
