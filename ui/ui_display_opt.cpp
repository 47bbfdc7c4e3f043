// The display options behind one get/set: the user interface reads and
// sets them only here, with the cases where one option moves another.
#include "base/ecran_options.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace {

// The storage of the plain options, null for the special and unknown ids.
int* option_of(int id) {
  switch (id) {
    case 301: return &ecran_opt_repere;
    case 302: return &ecran_opt_axe;
    case 304: return &ecran_opt_courant;
    case 306: return &ecran_opt_aspect;
    case 314: return &ecran_opt_correcteur;
    case 315: return &ecran_opt_dynamique;
    case 319: return &ecran_opt_outil;
    case 320: return &ecran_opt_collision;
    case 321: return &ecran_opt_courses;
    case 322: return &ecran_opt_immediat;
    case 326: return &ecran_opt_visible;
    case 328: return &ecran_opt_rapide;
    default: return nullptr;
  }
}

}  // namespace

int ui_option(int id, int value) {
  if (id == 303) {
    if (value == 0) {
      ecran_opt_depart = 0;
    } else if (value > 0) {
      // The statement of the current level at or before the current link:
      // a Start taken at the first link reads as off.
      CN* m = mach_cn_current();
      ecran_opt_depart = m ? trajet_lien_niveau(m->prog_cur, trajet_niveau_courant(), trajet_lien_courant()) : 0;
    }
    return ecran_opt_depart;
  }
  if (id == 327) {
    if (value >= 0) ui_toolbar(value);
    return ui_win_toolbar >= 0 ? 1 : 0;
  }
  int* option = option_of(id);
  if (!option) return 0;
  if (value < 0) return *option;
  *option = value;
  if (id == 315) ui_message(nullptr);
  if (id == 319 && value == 0) ecran_opt_immediat = 0;
  return *option;
}
