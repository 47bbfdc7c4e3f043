// The alerts dialog: the four alert switches and the least chip volume that
// raises an alert, shown in cubic centimetres of a model in millimetres.
#include <cmath>
#include <cstdio>

#include "base/msg.h"
#include "stock/usi_init.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"
#include "ui/usindlg.h"
#include "ui/usindlg_share.h"

namespace {

struct AlertRow {
  int id;
  int label;  // message 18.n
  int* value;
};

}  // namespace

void usindlg_alerts() {
  const AlertRow rows[] = {{USI_ID_ALERT_SPINDLE, 15, &usi_alert_spindle},
                           {USI_ID_ALERT_RAPID, 16, &usi_alert_rapid},
                           {USI_ID_ALERT_NONCUT, 17, &usi_alert_noncut},
                           {USI_ID_ALERT_HOLDER, 18, &usi_alert_holder}};
  int form = usindlg_form_new();
  for (const AlertRow& r : rows) {
    int at = tk_add_item(form, msg_text(18, r.label), nullptr, 0, r.id, TK_ITEM_CHECK);
    tk_item_at(form, at)->choice = *r.value ? 1 : 0;
  }
  char volume[32];
  std::snprintf(volume, sizeof volume, "%2.5f", static_cast<double>(usi_min_chipvol) / 1000.0);
  tk_add_item(form, msg_text(18, 67), volume, 10, USI_ID_MIN_CHIPVOL, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  tk_add_item(form, msg_text(18, 19), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 0, 700);
  WINDOW* w = tk_win(form);
  w->parent = ui_win_main;
  int x = 0, y = 0, width = w->w, height = w->h;
  tk_popup_pos(&x, &y, &width, &height);
  win_set_title_geometry(form, msg_text(18, 20), x, y, w->w, w->h);
  win_show(form);
  ui_message(msg_text(18, 68));
  win_modal_loop(form);
  w = tk_win(form);
  if (!w || !w->used) return;
  for (const AlertRow& r : rows) *r.value = usindlg_item_choice(form, r.id) != 0;
  // A field that holds no number leaves the volume as it was.
  ITEM* field = tk_item_by_id(form, USI_ID_MIN_CHIPVOL);
  float v = 0;
  if (field && field->value && std::sscanf(field->value, "%f", &v) == 1 && std::isfinite(v)) usi_min_chipvol = v * 1000.0f;
  win_destroy(form);
}
