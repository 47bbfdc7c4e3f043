// The element dialogs: the numbers of a box, a tube or a bar, the layers
// of a model, the list of slots, the frame popup, the position of a model on
// its table and the entities hidden or shown by picking.
//
// Box, tube, bar, layer and list dialogs are modal: they exist only while
// their loop runs. The position and hide/see dialogs stay open beside the
// graphic area, one of each at a time, bound to the slot they were opened
// for:  closed (-1) --uielem_position / uielem_hide_see--> open on slot s
//   open --Save, Cancel, End, OK, All / slot s freed (uielem_close_on)--> closed
#pragma once

struct ELEMENT;
struct ITEM;

// Element list: 1 when no slot is used or it was cancelled, 0 confirmed
// (ticked[slot] then holds each box's state).
int uielem_list(int ticked[10]);
// The frame popup (only for an element with frames): items of id 613 for
// mode 0, 612 otherwise.
void uielem_space(ELEMENT* e, int mode);

// mode 1 Dimension, 2 Tool path stock, 3 Model stock.
void uielem_box(int slot, int mode, int modify);
void uielem_tube(int slot, int modify);
void uielem_bar(int slot, int modify);
// 0 confirmed with OK, else cancelled; the flags are set either way.
int uielem_layers(ELEMENT* e);

void uielem_position(ELEMENT* e);
void uielem_hide_see(int slot, int see);
void uielem_pick_count();

// The open position and hide/see dialogs (-1 closed) and their slots.
extern int uielem_pos_win, uielem_pos_slot;
extern int uielem_hide_win, uielem_hide_slot;

// Events of the open dialogs (ids 614 to 619, 625 to 628).
void uielem_position_event(int window, ITEM* item);
void uielem_hide_event(int window, ITEM* item);
// The position dialog closed: with cancel the position and angles come
// back from the backup.
void uielem_position_close(int cancel);
// The hide/see dialog closed as End closes it.
void uielem_hide_close();
// A slot about to be freed (or every slot, -1): the dialogs open on it
// close, the position with its Cancel, the hide/see with its End.
void uielem_close_on(int slot);
// The bar dialog's section field (id 638): the file picker in the model
// directory.
void uielem_bar_pick(int window, ITEM* item);
