// The one validator of entity bodies read from a file: what an evaluation
// relies on (counts consistent and positive, degrees below 20, knots
// non-decreasing with a non-empty range, weights positive, polylines of two
// points or more, finite numbers, sub-curves and surfaces present and sound).
#pragma once
#include "geometry/ent_body.h"

// Null when the body is sound, else the key of its fault in the table of
// our messages (each takes the entity's number and kind).
const char* ent_body_fault(int kind, const void* body);
// A sound body is kept (1). A faulty one is reported on the status line
// with the entity's number, freed, and 0 returned: the reader goes on
// without it.
int ent_body_accept(int kind, void* body, int id);
