// The Machining menu's handler and its windows: the rough and reprocessing
// windows, the alerts dialog, the comparison with a model, the material file
// save, and the three measurement windows that pick on the machined stock.
//   menu 702 --usindlg_rough--> rough window, mode 6 --732 / 733 / frame--> mode 0
//   menu 705 --usindlg_reprocess--> reprocessing window, mode 6 --735 / 733--> mode 0
//   menu 720 --reference, mode 4--> usindlg_solids: comparison window, mode 5
//     --726 / frame--> mode 0, both comparison stocks freed
//   menu 709 / 710 / 741 --> measurement window, pick mode 7 --711 / frame--> pick mode 0
// (1) The Annul and Fin buttons stay the windows' last items: a frame close
// sends the last item, so it ends the mode as the button does.
#pragma once
#include <cstddef>

struct ITEM;
struct BRUT3D;
struct USI3GRID;

// Item ids of the menu entries and of the windows.
enum {
  USI_ID_SUPPRESS = 701, USI_ID_ROUGH = 702, USI_ID_SLOT = 704, USI_ID_ALL = 705, USI_ID_FILE = 706,
  USI_ID_CHANNEL = 707, USI_ID_THICKNESS = 709, USI_ID_DIAMETER = 710, USI_ID_MEASURE_END = 711,
  USI_ID_ALERTS = 712, USI_ID_ALERT_SPINDLE = 713, USI_ID_ALERT_RAPID = 714, USI_ID_ALERT_NONCUT = 715,
  USI_ID_ALERT_HOLDER = 716, USI_ID_CHECKING = 717, USI_ID_SAVE = 718, USI_ID_COMPARISON = 719,
  USI_ID_COMPARE_SLOT = 720, USI_ID_SHOW_REF = 721, USI_ID_SHOW_PLUS = 722, USI_ID_SHOW_MINUS = 723,
  USI_ID_CART_LOW = 724, USI_ID_CART_HIGH = 725, USI_ID_COMPARE_END = 726, USI_ID_SCALE = 728,
  USI_ID_ELEMENT = 729, USI_ID_ELEMENT_ENTRY = 730, USI_ID_ROUGH_3D = 731, USI_ID_ROUGH_RUN = 732,
  USI_ID_CANCEL = 733, USI_ID_VIEW = 734, USI_ID_REPROCESS_RUN = 735, USI_ID_ROUGH_CHANNEL = 736,
  USI_ID_VIEW_ENTRY = 737, USI_ID_VIEW_SAVE = 738, USI_ID_PATH = 739, USI_ID_DISPLAY = 740,
  USI_ID_AXIS_DISTANCE = 741, USI_ID_AXIS_RESET = 742, USI_ID_CHIPVOL = 743, USI_ID_MIN_CHIPVOL = 744,
};

// The one open measurement or comparison window, -1 none.
extern int usindlg_measure_win;

// Event callback of the Machining popup's entries, of the sub-menus it opens
// and of the windows of this file; ids it does not handle go to the
// toolkit's default callback.
void usindlg_cb(int window, ITEM* item, int x, int y);

// The rough window (mode 6 while open) and its Execute on a slot.
void usindlg_rough();
void usindlg_rough_run(int window, int slot);
// The reprocessing window of the slot's stock (mode 6 while open).
void usindlg_reprocess(int slot);
// The modal alerts dialog.
void usindlg_alerts();
// The element pop-up of the comparison under that menu entry (the entry's
// sub-menu); nothing when no slot holds a model.
void usindlg_select_element(int window, ITEM* item);
// Compares the machined stock with the reference built in usi_stock_minus
// and opens the comparison window.
void usindlg_solids(BRUT3D* machined);
// The measurement or comparison window destroyed (the pick mode ended).
void usindlg_close();
// A cell grid's allocated bytes on the status bar (or standard output).
void usindlg_alloc_show(const USI3GRID* grid);

// The measurement windows and their pick handlers (screen point of a click
// on the graphic area).
void usindlg_thickness();
void usindlg_diameter();
void usindlg_axis_distance();
void usindlg_thickness_pick(int arg, int x, int y);
void usindlg_diameter_pick(int arg, int x, int y);
void usindlg_axis_distance_pick(int arg, int x, int y);

// What the last pick measured (the fields show the same): value is the
// thickness, diameter or axis distance; at the X, Y, Z (or DX, DY, DZ)
// fields; ok 0 when the pick measured nothing.
struct USIMES_RESULT {
  int ok;
  float value;
  float at[3];
  int channel, link;
};
const USIMES_RESULT* usimes_last();
// The measure segments shown (point then offset, in dexel space): their
// count, at most `most` copied.
int usimes_segments(float out[][6], int most);
