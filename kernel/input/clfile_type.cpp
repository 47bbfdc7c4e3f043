/*
 * Maps an environment record's type name to its CL-file number, with IBM as the fallback.
 */
#include "kernel/input/clfile_type.h"

#include <cstring>

#include "base/simul.h"

int clfile_type_of(const char* name) {
  // The order must follow the enum: "PTC", at index 3, gives 4.
  static const char* const names[] = {"CADDS", "CATIA", "IBM",  "PTC",    "GOELAN",
                                      "CTRLDATA", "GNC", "UG", "CDM300", "NCLCAM"};
  if (name == nullptr) return CLFILE_IBM;
  for (int i = 0; i < 10; i++)
    if (std::strcmp(name, names[i]) == 0) return i + 1;
  return CLFILE_IBM;
}

int clfile_type() {
  SIMUL* s = simul_get(-1);
  return s == nullptr ? CLFILE_IBM : clfile_type_of(s->CLTYPE);
}
