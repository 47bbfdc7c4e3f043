// The syntax colouring of source texts, which needs the grammar and the
// machine: the colour runs of a text of the store.
#pragma once

#include "base/tfile.h"

struct CN;

// Builds the colour runs of a source text: an NC tape (kind 4) by its
// characters, any other kind by its statements with the current machine.
void tfile_colorer(TFILE* t);
void tfile_colorer_cn(TFILE* t);
void tfile_colorer_apt(TFILE* t, CN* cn);
