// Tool menu and the tool definition window: handler of its popup of the menu bar.
#pragma once

struct ITEM;

void tooldlg_cb(int window, ITEM* item, int x, int y);
