// The machine's information, error and collision listings of a test, below
// its temporary directory.
#pragma once
#include "kernel/machine/mach.h"
#include "tests/support/tmpdir.h"

inline void test_listings_below(const TestTmpDir& tmp) {
  mach_listing_base_set(MACH_LISTING_INFO, (tmp / "lst/info").c_str());
  mach_listing_base_set(MACH_LISTING_ERROR, (tmp / "lst/erreur").c_str());
  mach_listing_base_set(MACH_LISTING_COLLI, (tmp / "lst/collision").c_str());
}
