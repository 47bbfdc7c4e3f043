// Switching from one environment record to another: what the selected record
// built is released, and the machine of the new one is built.
#pragma once

// Makes record index the selected environment and rebuilds what depends on
// it (machine, views, program list, file-dialog directories). An index
// outside the records is refused: 0 returned and nothing changes; 1 when
// selected.
int simul_select(int index);

// Frees what the selected environment built: element slots, stock engine,
// machines, statement storage, list of undecoded tape characters.
void simul_release();

// 1: a release keeps the listing files of the channels (information,
// errors, collisions) on disk instead of deleting them with the channels;
// the program with no window sets it, since its listings are what the user
// reads after the run. 0 at start.
void simul_release_keep_listings(int keep);
