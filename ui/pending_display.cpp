// Placeholder until the program list and the display options land: their
// owner removes this file.
#include "base/ui_hooks.h"
#include "ui/ui_display.h"
#include "ui/ui_proglist.h"

void ui_list_key(int, int, int) {}
int ui_edit_mode(int) { return 0; }
void ui_edit_save(int) {}
void ui_reprocess(int, int) {}
void ui_return_to_line(int, int) {}
void ui_search_cb(int, int) {}
void ui_load_file(int, const char*, const char*) {}
int ui_option(int, int) { return 0; }
void ui_display_menu(int, ITEM*, int, int) { ui_beep(); }
int ui_path_list_dialog(int, int*, int* answer) {
  if (answer) *answer = 0;
  return 1;
}
