// The rough rebuilt and the chosen programs machined into it again (the
// reprocessing of the machining menu).
#pragma once

// Rebuilds the slot's rough: a stock read from a material file is read
// again; a cell grid gets its stock view set up again (it becomes the stock
// at the first removal); a built stock is built and filled again. With
// use_current_view the model view and the resolution are used, else the
// stock's defined view, sizes and resolution; save_view keeps the new view
// as the defined one. Then the alert log starts again and, in path-slot
// order, every selected path slot's channel is machined to its end (display:
// the tool drawn), stopping at the first run that stops. 0 done, 1 nothing
// rebuilt (a step failed, or the slot has neither stock nor grid), 2 a run
// was stopped.
int usi_rough_create(int slot, int resolution, int use_current_view, int save_view, const int selected[50],
                     int display);
