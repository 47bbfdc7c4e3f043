/*
 * Holds the views of the three display modes: one current view for each, a list of stored ones,
 * and the index of the stored view in force. ecran_init allocates and fills the lists, ecran_mode
 * picks the mode, and ecran_vue_memo copies between the current view and the list of that mode.
 * ecran_view_reset frees the lists, so ecran_init must run again before stored views can be used.
 */
#include "view/ecran_view.h"

#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/scene_hooks.h"
#include "geometry/colli_pair.h"
#include "view/ui_view_preset.h"

ECRAN ecran_vues[ECRAN_MODES];
ECRAN* ecran_listes[ECRAN_MODES] = {nullptr, nullptr, nullptr};
int ecran_nb_vues = 8;
int ecran_vue_index[ECRAN_MODES] = {4, 4, 0};
float ecran_centre[3] = {0, 0, 0};

namespace {

// The engine asks for a re-fit whenever the scene changed; the views that
// it re-fits are these.
[[maybe_unused]] const bool g_refit_hooked = (ui_hook_recadrer(ecran_recadrer), true);

// A mode out of range falls back to 0, so the result can index the arrays directly.
int mode_index() {
  int m = ecran_mode_affichage;
  return m >= 0 && m < ECRAN_MODES ? m : 0;
}

void alloc_stored(int mode) {
  // An existing list is kept. Its length is fixed here from ecran_nb_vues, which must not grow
  // while the lists live, as the loops and index checks rely on it.
  if (ecran_listes[mode]) return;
  ecran_listes[mode] = static_cast<ECRAN*>(std::calloc(ecran_nb_vues, sizeof(ECRAN)));
  if (!ecran_listes[mode]) msg_fatal(msg_text(8, 1));
}

}  // namespace

void ecran_init() {
  for (int m = 0; m < 2; m++) {
    alloc_stored(m);
    ui_view_preset(&ecran_vues[m], 4);
    for (int j = 0; j < ecran_nb_vues; j++) {
      if (j < 4)
        ui_view_preset(&ecran_listes[m][j], j + 1);
      else
        std::memset(&ecran_listes[m][j], 0, sizeof(ECRAN));
    }
    ecran_vue_index[m] = 4;
  }
  alloc_stored(2);
  // The third list must exist by now, since ecran_usinage_raz fills the stored views only when it
  // finds one.
  ecran_usinage_raz();
  ecran_vue_index[2] = 0;
  ecran_centre[0] = ecran_centre[1] = ecran_centre[2] = 0.0f;
  ecran_pas_lineaire = 5.0f;
  ecran_pas_angulaire = 5.0f;
  colli_pair_reset();
}

int ecran_mode(int mode) {
  if (mode >= 0) {
    // A mode too large becomes the last one; a negative argument skips all this and only asks.
    ecran_mode_affichage = mode < ECRAN_MODES ? mode : ECRAN_MODES - 1;
    msg_status("");
    if (ecran_mode_affichage == 2) ecran_usinage_raz();
  }
  return ecran_mode_affichage;
}

ECRAN* ecran_courant() { return &ecran_vues[mode_index()]; }
ECRAN* ecran_piece() { return &ecran_vues[1]; }
int ecran_vue_courante() { return ecran_vue_index[mode_index()]; }

int ecran_vue_definie(int index) {
  ECRAN* list = ecran_listes[mode_index()];
  if (!list || index < 0 || index >= ecran_nb_vues) return 0;
  return list[index].defined ? 1 : 0;
}

void ecran_vue_memo(int index, int dir) {
  // Index -1 passes: it records that no stored view is in force and copies nothing.
  if (index < -1 || index >= ecran_nb_vues) return;
  int m = mode_index();
  ECRAN* list = ecran_listes[m];
  if (list && index >= 0) {
    // A positive dir recalls the stored view, a negative one saves the current view over it, and 0
    // only records the index.
    if (dir >= 1)
      ecran_vues[m] = list[index];
    else if (dir < 0)
      list[index] = ecran_vues[m];
  }
  ecran_vue_index[m] = index;
  // The tool sprite was rendered for the view left.
  zb_sprite_free();
}

void ecran_view_reset() {
  for (int m = 0; m < ECRAN_MODES; m++) {
    std::free(ecran_listes[m]);
    ecran_listes[m] = nullptr;
    std::memset(&ecran_vues[m], 0, sizeof(ECRAN));
  }
  ecran_vue_index[0] = ecran_vue_index[1] = 4;
  ecran_vue_index[2] = 0;
  ecran_mode_affichage = 0;
  ecran_centre[0] = ecran_centre[1] = ecran_centre[2] = 0.0f;
  ecran_pas_lineaire = 5.0f;
  ecran_pas_angulaire = 5.0f;
  ecran_opt_repere = ecran_opt_axe = 1;
  ecran_opt_depart = ecran_opt_courant = ecran_opt_aspect = ecran_opt_correcteur = 0;
  ecran_opt_dynamique = ecran_opt_collision = ecran_opt_courses = ecran_opt_immediat = 0;
  ecran_opt_outil = 2;
  ecran_opt_visible = ecran_opt_rapide = 1;
}
