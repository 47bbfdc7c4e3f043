/*
 * Gives a MAJOR's code by table position, 0 without a current machine.
 */
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"

int32_t gram_major_code_at(int32_t index) {
  CN* cn = mach_cn_current();
  if (cn == nullptr || index < 0 || (size_t)index >= cn->majors.size()) return 0;
  return cn->majors[index].code;
}
