// Helpers of the toolkit tests: a started toolkit on the headless platform
// per test, items made by hand, and a pump of the event step.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "toolkit/platform/headless/plat_headless.h"
#include "toolkit/platform/plat.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_win.h"

// n blank items for the window, as the dialogs' declarations leave them.
inline ITEM* tk_test_items(int window, int n) {
  WINDOW* w = tk_win(window);
  w->items = static_cast<ITEM*>(std::calloc(static_cast<size_t>(n), sizeof(ITEM)));
  w->nitems = n;
  for (int i = 0; i < n; i++) {
    ITEM& it = w->items[i];
    it.owner = window;
    it.visible = 1;
    it.choice = -1;
    it.popup = -1;
    it.id = 100 + i;
  }
  return w->items;
}

// Runs the event step on the form until nothing is waiting.
inline void tk_test_pump(int form) {
  for (int i = 0; i < 10000; i++)
    if (!win_event_step(form, 1) && plat_queue_size() == 0) return;
}

class TkTest : public ::testing::Test {
 protected:
  void SetUp() override { win_init(); }
  void TearDown() override {
    plat_test_steps_clear();
    win_cleanup();
  }
};
