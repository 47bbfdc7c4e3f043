// The machining replay: a channel's recorded program read back move by move
// into the dexel stock of an element slot.
#pragma once
#include <cstdint>

struct TRAJET;

// Machines channel prog into the stock of slot: mode 1 the whole program,
// else up to the recorded program's current link; draw: the tool drawn at
// every move. 0 when the replay went to its stop link, 1 when nothing was
// machined or it stopped before.
int trajet_usiner(int slot, int prog, int mode, int draw);
// Unit direction from point towards the next move after record `record` of
// `link` (zero while the annotated copy is written): the first vector longer
// than tol.
void trajet_direction(const TRAJET* t, int link, int record, const float point[3], float tol,
                      float out[3]);
