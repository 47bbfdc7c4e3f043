// Element menu: handler of its popup of the menu bar.
#pragma once

struct ITEM;

void uielem_menu(int window, ITEM* item, int x, int y);
