// Placeholder until the mouse handling lands: its owner removes this file.
#include "display/ecran_mouse.h"

void ecran_action(int, int) {}
void ecran_translater(int, int) {}
void ecran_rotation(int, float) {}
void ecran_zoomer(float, int, int) {}
