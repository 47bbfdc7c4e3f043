// The menu bar of the main window: its ten top-level entries, the popups
// they open and the handlers their commands go to.
#pragma once

#include "ui/ui_menu.h"

struct ITEM;

// Top-level ids, in the order of the bar.
enum {
  UI_MENU_FILE = 100,
  UI_MENU_CONFIG = 800,
  UI_MENU_VIEW = 200,
  UI_MENU_DISPLAY = 300,
  UI_MENU_ZOOM = 1,
  UI_MENU_POSITION = 400,
  UI_MENU_MACHINE = 1000,
  UI_MENU_TOOL = 500,
  UI_MENU_ELEMENT = 600,
  UI_MENU_MACHINING = 700,
};

// The ten entries declared on the menu-bar holder (every one but Zoom a
// sub-menu).
void ui_menubar_fill(int holder);
// Event callback of the bar. A top-level entry shows its help on the status
// line and builds its popup for its handler; Zoom starts the rubber-band
// zoom. While the program is busy, File, Position, Machine, Tool, Element
// and Machining do nothing at all, and Config holds only Parameter.
void ui_menubar(int window, ITEM* item, int x, int y);
