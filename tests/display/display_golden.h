// Golden images of the display tests under tests/fixtures/display/: the
// comparison, the update switch (KORVEL_UPDATE_GOLDEN=1 rewrites them) and
// the actual, expected and difference images in the build tree on a
// mismatch, as the toolkit's goldens have them.
#pragma once
#include <string>

#include "tests/support/plat_test.h"

inline ::testing::AssertionResult display_golden(const PlatSurface* s, const std::string& name) {
  return golden_image(s, "display", "golden-display-", name);
}
