/*
 * Defines the shared machining tolerance with its value before any configuration.
 */
#include "base/usi_settings.h"

float usi_tol = 0.1f;
