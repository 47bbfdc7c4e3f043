/*
 * Picks the record's directory field for a file kind and joins root, field and a closing backslash
 * into the caller's buffer, so callers can append a bare file or macro name directly.
 */
#include "kernel/run/trait_path.h"

#include <cstring>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/util_path.h"

int trait_chemin(const SIMUL* simul, int kind, char* out) {
  out[0] = '\0';
  if (!simul) return 0;
  const char* field = nullptr;
  switch (kind) {
    case 1: field = simul->CLFILE; break;
    case 2: field = simul->APT; break;
    case 3: field = simul->MACRO; break;
    case 4: field = simul->NCTAPE; break;
    case 5: field = simul->MACGEN; break;
    case 6: field = simul->MACHINE; break;
    default: return 0;
  }
  // No separator is added between root and field; one must already be in either string.
  const char* root = util_path_is_explicit(field) ? "" : main_root_dir;
  size_t root_len = std::strlen(root), field_len = std::strlen(field);
  // The 1 counts the backslash and the >= keeps a byte for the terminator: 510 characters fit, 511
  // are refused.
  if (root_len + field_len + 1 >= (size_t)TRAIT_PATH_SIZE) {
    // A cut directory would name another one: refuse it.
    msg_error(msg_fmt_str(3, 36, field));
    return 0;
  }
  std::memcpy(out, root, root_len);
  std::memcpy(out + root_len, field, field_len);
  out[root_len + field_len] = '\\';
  out[root_len + field_len + 1] = '\0';
  return 1;
}
