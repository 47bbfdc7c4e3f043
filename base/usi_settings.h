// The machining tolerance: set by the stock engine's start-up and the
// configuration's USINTOL= line, read by the tool profiles it facets.
#pragma once

extern float usi_tol;            // machining tolerance (0.1)
