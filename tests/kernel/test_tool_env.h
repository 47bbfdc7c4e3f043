// A run of the kernel with tools: a simulation whose tool library lies in the
// test's directory, no machine yet, and the listings below that directory.
#pragma once
#include <gtest/gtest.h>

#include "base/msg.h"
#include "base/simul.h"
#include "kernel/machine/mach.h"
#include "tests/kernel/test_listings.h"
#include "tests/support/tmpdir.h"

inline void test_tool_run_begin(const TestTmpDir& dir) {
  msg_language = 2;
  simul_clear_all();
  SIMUL* s = simul_add("Essai");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(simul_set_field(s->OUTIL, (dir / "outils").c_str()));
  mach_cn_free_all();
  test_listings_below(dir);
}

inline void test_tool_run_end() {
  mach_cn_free_all();
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
  simul_clear_all();
  msg_language = 1;
}
