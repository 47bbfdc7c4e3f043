// Machining menu and windows: handler of its popup of the menu bar.
#pragma once

struct ITEM;

void usindlg_cb(int window, ITEM* item, int x, int y);
