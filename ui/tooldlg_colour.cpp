/*
 * Turns an index into outil_couleur_tab into its colour record, null outside the table.
 */
#include "ui/tooldlg_colour.h"

#include "geometry/outil_colour.h"
#include "base/gr_color.h"

COLORRAMP* tooldlg_colour_rec(int i) {
  if (i < 0 || i >= outil_nb_couleurs()) return nullptr;
  return zb_colour_rec(static_cast<int>(outil_couleur_tab[i]));
}
