// IGES files cannot be read yet: the reader says so and the slot stays free.
#include <cstdio>

#include "base/msg.h"
#include "base/msg_own.h"
#include "geometry/elem_slot.h"
#include "geometry/iges_read.h"
#include "base/msg_hooks.h"

int iges_read_file(const char* path, ELEMENT* e) {
  elem_free(e);
  char text[600];
  std::snprintf(text, sizeof text, msg_own("geometry.iges_pending"), path);
  msg_status(text);
  return 1;
}
