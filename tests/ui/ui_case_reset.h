// What a case of the windowed program leaves in module statics below the
// window table, put back to its start: the views and display options, the
// graphic area's mouse and picks, the tool colours and sprite, the tool
// compensation modes, and the boxes installed for the write
// confirmations. ui_main_reset forgets the windows; this forgets the rest,
// so that the next case in the same process starts as if alone.
#pragma once

#include "base/tk_dialog.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "display/zb_sprite.h"
#include "geometry/outil_colour.h"
#include "kernel/motion/outil_kernel.h"
#include "view/ecran_view.h"

inline void ui_case_reset() {
  ecran_pick_reset();
  ecran_mouse_reset();
  ecran_view_reset();
  // Each reading of korvel.def adds its tool colours to the table.
  outil_couleur_vider();
  zb_sprite_free();
  // The Tool menu's compensation choices.
  outil_mode_rayon = 1;
  outil_mode_longueur = 2;
  tk_dialog_set_message_box(nullptr);
  tk_dialog_set_confirm_box(nullptr);
}
