// What start-up sets up besides the machine: element slots, stock
// margins, stock engine settings, the list of undecoded tape characters, the
// progress record with the user's interrupt, and the busy mode.
#include <gtest/gtest.h>

#include <csignal>

#include "base/main_settings.h"
#include "geometry/elem_slot.h"
#include "geometry/model_epais.h"
#include "kernel/input/iso_undecoded.h"
#include "stock/usi_init.h"
#include "ui/ui_main.h"
#include "base/ui_progress.h"

namespace {

TEST(StartPieces, ElementSlots) {
  main_tolerance[1] = 0.25f;
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_init(elem_slot(i));
  ELEMENT* e = elem_slot(3);
  EXPECT_EQ(e->kind, ELEM_FREE);
  EXPECT_EQ(e->collision, 1);
  EXPECT_FLOAT_EQ(e->tolerance, 0.25f);
  EXPECT_FLOAT_EQ(e->diameters[1], 100.0f);
  EXPECT_FLOAT_EQ(e->steps[5], 10.0f);
  EXPECT_EQ(e->frame_selected, -1);
  for (int p : e->progs) EXPECT_EQ(p, -1);
  EXPECT_EQ(elem_slot(10), nullptr);

  // The first free slot among 0..8, else 9; other negative values ask only.
  elem_slot(0)->kind = ELEM_BOX;
  elem_slot(1)->kind = ELEM_STL_ASCII;
  elem_slot(3)->kind = ELEM_TUBE;
  EXPECT_EQ(elem_set_current(-1), 2);
  EXPECT_EQ(elem_slot(-1), elem_slot(2));
  EXPECT_EQ(elem_set_current(-2), 2);
  for (int i = 0; i < 9; i++) elem_slot(i)->kind = ELEM_BOX;
  EXPECT_EQ(elem_set_current(-1), 9);
  EXPECT_EQ(elem_set_current(4), 4);
  EXPECT_EQ(elem_set_current(12), 4);
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  EXPECT_EQ(elem_slot(4)->kind, ELEM_FREE);
  elem_set_current(0);
  main_settings_init();
}

TEST(StartPieces, MarginsAndStockSettings) {
  model_epais[2] = 1.0f;
  model_epais[5] = 2.0f;
  model_epais_init();
  EXPECT_FLOAT_EQ(model_epais[2], -10.0f);
  EXPECT_FLOAT_EQ(model_epais[5], 10.0f);
  usi_tol = 3.0f;
  usi_init();
  EXPECT_FLOAT_EQ(usi_tol, 0.1f);
  EXPECT_FLOAT_EQ(usi_axis_cos, 0.9995f);
  EXPECT_FLOAT_EQ(usi_refresh_dist, 10.0f);
  EXPECT_FLOAT_EQ(usi_cart_high, 0.5f);
  // A release keeps the settings and leaves the engine usable.
  usi_tol = 0.2f;
  usi_exit();
  usi_exit();
  EXPECT_FLOAT_EQ(usi_tol, 0.2f);
  EXPECT_EQ(usi_started(), 1);
}

TEST(StartPieces, UndecodedCharacters) {
  iso_undecoded_reset();
  EXPECT_EQ(iso_undecoded_at(0, 0), 0);
  iso_undecoded_add(10, 2);
  iso_undecoded_add(10, 7);
  iso_undecoded_add(42, 0);
  EXPECT_EQ(iso_undecoded_count(), 3);
  EXPECT_EQ(iso_undecoded_at(10, 7), 1);
  EXPECT_EQ(iso_undecoded_at(10, 3), 0);
  EXPECT_EQ(iso_undecoded_at(42, 0), 1);
  EXPECT_EQ(iso_undecoded_at(50, 0), 0);
  for (int i = 0; i < 250; i++) iso_undecoded_add(100 + i, 1);
  EXPECT_EQ(iso_undecoded_at(349, 1), 1);
  iso_undecoded_reset();
  EXPECT_EQ(iso_undecoded_count(), 0);
  EXPECT_EQ(iso_undecoded_at(10, 7), 0);
  iso_undecoded_add(1, 1);
  iso_undecoded_free();
  EXPECT_EQ(iso_undecoded_count(), 0);
}

TEST(StartPieces, ProgressAndInterrupt) {
  ui_progress_reset();
  ui_progress_install_signal();
  ui_progress_open("part.apt");
  EXPECT_EQ(ui_progress_is_open(), 1);
  EXPECT_EQ(ui_progress_poll(), 0);
  EXPECT_EQ(ui_progress_set(140), 140);
  EXPECT_EQ(ui_progress_value(), 100);
  std::raise(SIGINT);   // the user's Ctrl-C: the process goes on
  EXPECT_EQ(ui_progress_poll(), 1);
  EXPECT_EQ(ui_progress_poll(), 1);
  ui_progress_close();
  // The run that was told has stopped; the next one starts afresh.
  ui_progress_open("next.apt");
  EXPECT_EQ(ui_progress_poll(), 0);
  ui_progress_close();
  // An interrupt between runs waits for the next one.
  std::raise(SIGINT);
  EXPECT_EQ(ui_progress_interrupt_pending(), 1);
  ui_progress_open("third.apt");
  EXPECT_EQ(ui_progress_poll(), 1);
  ui_progress_close();
  EXPECT_EQ(ui_progress_interrupt_pending(), 0);
  std::signal(SIGINT, SIG_DFL);

  EXPECT_EQ(ui_stop_state(1), 1);
  EXPECT_EQ(ui_stop_state(-1), 1);
  EXPECT_EQ(ui_stop_state(0), 0);
  EXPECT_EQ(ui_mode(1), 1);
  EXPECT_EQ(ui_mode(-1), 1);
  EXPECT_EQ(ui_mode(0), 0);
  EXPECT_EQ(ui_loop_step(), 0);
  ui_progress_reset();
}

TEST(StartPieces, SecondInterruptEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ui_progress_reset();
        ui_progress_install_signal();
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
