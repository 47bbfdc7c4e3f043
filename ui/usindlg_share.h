// What the Machining menu's files share: refusals, redraws, the closing of
// a popup chain, and the finishing of a modeless window.
#pragma once

struct CN;
struct ITEM;

// Message (group, index) on the status line and a beep.
void usindlg_refuse(int group, int index);
// The whole scene drawn again.
void usindlg_redraw();
// The popup holder and the holders it hangs from are destroyed.
void usindlg_close_popup(int window);
// Column layout between min_w and max_w, the callbacks of this menu (the
// mouse callback the toolkit's default), owned by the main window, at the
// popup position, titled and shown.
void usindlg_form_show(int form, int min_w, int max_w, const char* title);
// A top-most form of this menu.
int usindlg_form_new();
CN* usindlg_cn();
// Value of the check box, choice or field with that id (0 / "" when absent).
int usindlg_item_choice(int window, int id);
// The rough and reprocessing windows' items (728 to 740, 743): 1 when the
// id was one of theirs.
int usindlg_rough_cb(int window, ITEM* item, int x, int y);
// The measurement window's pick mode ended and its segments dropped.
void usimes_forget();
// The axis-distance window forgets its first axis.
void usimes_axis_reset(int window);
// The machining display mode in its Direct view, centred on the stock.
void usindlg_machining_display();
