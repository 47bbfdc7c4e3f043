// What the stock engine asks of the Machining menu's windows, below the
// engine's floor: the measurement window closed before the stock it
// measures changes, and the memory of a cell grid being built shown. The
// menu registers its own; with none each does nothing, as the program does
// without a window.
#pragma once
#include <cstddef>

void usi_measure_close();
void usi_hook_measure_close(void (*close)());

void usi_alloc_show(size_t bytes);
void usi_hook_alloc_show(void (*show)(size_t bytes));
