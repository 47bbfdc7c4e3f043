/*
 * Keeps its own copy of the registered functions, so the caller's structure need not outlive the
 * call.
 */
#include "base/msg_kernel.h"

namespace {
MSG_KERNEL g_kernel;
bool g_registered = false;
}  // namespace

void msg_kernel_register(const MSG_KERNEL* k) {
  if (k) g_kernel = *k;
  g_registered = k != nullptr;
}

const MSG_KERNEL* msg_kernel() { return g_registered ? &g_kernel : nullptr; }
