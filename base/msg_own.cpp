#include "base/msg_own.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "base/msg.h"

namespace {

// Keys are "subsystem.what". Texts are printf formats where a value follows;
// both languages take the same conversions in the same order.
const MSG_OWN kTable[] = {
    // kernel and base
    {"base.too_long", "ERREUR %s : valeur de %d caracteres refusee (au plus 255) : %s...",
     "ERROR %s : value of %d characters refused (at most 255): %s..."},
    {"base.what_option_word", "mot d'option", "option word"},
    {"base.what_config_path", "chemin de configuration", "configuration path"},
    {"base.what_directory", "repertoire", "directory"},
    {"base.no_environment", "ERREUR l'environnement %d n'existe pas (%d environnements) : environnement 0 choisi",
     "ERROR environment %d does not exist (%d environments): environment 0 selected"},
    {"base.not_a_number_kept", "ERREUR %s : %s n'est pas un nombre, valeur gardee",
     "ERROR %s : %s is not a number, value kept"},
    {"base.config_not_opened", "ERREUR le fichier de configuration ne peut pas etre ouvert : %s",
     "ERROR the configuration file cannot be opened : %s"},
    {"kernel.format_decimals", "ERREUR le format a plus de %d decimales : %d",
     "ERROR the format has more than %d decimals : %d"},
    {"kernel.format_int_digits", "ERREUR le format a plus de %d chiffres entiers : %d",
     "ERROR the format has more than %d integer digits : %d"},
    {"kernel.format_nan", "ERREUR la valeur a formater n'est pas un nombre", "ERROR the value to format is not a number"},
    {"kernel.format_too_large", "ERREUR la valeur est trop grande pour son format : %g",
     "ERROR the value is too large for its format : %g"},
    {"kernel.format_number_range", " ERREUR numero de format hors de 0 a 9999 : %ld",
     " ERROR format number outside 0 to 9999 : %ld"},
    {"kernel.format_decimals_above", " ERREUR nombre de decimales superieur a 9 : %ld",
     " ERROR number of decimals above 9 : %ld"},
    {"kernel.code_number_range", " ERREUR numero de code hors de 0 a 9999 : %ld",
     " ERROR code number outside 0 to 9999 : %ld"},
    {"kernel.name_too_long", " ERREUR nom de plus de 79 caracteres : %s", " ERROR name longer than 79 characters : %s"},
    {"kernel.no_solid_module", " ERREUR les solides ne peuvent pas etre charges (pas de module solide) : %s",
     " ERROR solids cannot be loaded (no solid module) : %s"},
    {"kernel.no_solid_placing", " ERREUR les solides de la machine ne peuvent pas etre places (pas de module solide)",
     " ERROR machine solids cannot be placed (no solid module)"},
    {"kernel.input_kind_unknown", "%s : %s (ce type d'entree n'existe pas)",
     "%s : %s (no such input kind)"},
    {"kernel.channel_limit", " ERREUR numero de canal superieur a %d", " ERROR channel number above %d"},

    // geometry: solids, slots, models, STL
    {"geometry.stl_short", "%s : %ld triangles lus sur %ld, le fichier se termine avant les autres",
     "%s : %ld of %ld triangles read, the file ends before the others"},
    {"geometry.stl_cut", "%s : le fichier se termine au milieu d une facette (%ld sommets)",
     "%s : the file ends inside a facet (%ld vertices)"},

    // geometry: IGES files (broken files are read past, entry by entry)
    {"geometry.iges_pointer", " IGES ERROR pointeur %ld : aucune entree du repertoire a ce numero",
     " IGES ERROR pointer %ld: no directory entry of that number"},
    {"geometry.iges_params", " IGES ERROR parametres en %ld : pointeur ou nombre de lignes hors du fichier",
     " IGES ERROR parameters at %ld: pointer or line count outside the file"},
    {"geometry.iges_memory", " IGES ERROR parametres en %ld : memoire insuffisante",
     " IGES ERROR parameters at %ld: not enough memory"},
    {"geometry.iges_cycle", " IGES ERROR entree %ld : reference circulaire ou imbrication trop profonde, ignoree",
     " IGES ERROR entry %ld: circular reference or nesting too deep, skipped"},
    {"geometry.iges_count", " IGES ERROR entree %ld : nombre hors limites ou au-dela des parametres",
     " IGES ERROR entry %ld: count out of range or beyond the parameters"},
    {"geometry.iges_degenerate", " IGES ERROR entree %ld : conique, plan ou axe degenere, ignore",
     " IGES ERROR entry %ld: degenerate conic, plane or axis, skipped"},
    {"geometry.iges_summary", " IGES %s : %d entites dont %d faces", " IGES %s : %d entities, %d faces"},
    {"geometry.iges_matrix", " IGES ERROR matrice %ld : l entree n est pas de type 124",
     " IGES ERROR matrix %ld: the entry is not of type 124"},

    // geometry: entity bodies read from files (curves, surfaces, faces)
    {"geometry.bspline_degree", " ERREUR degre maximum pour NSPLINE  = 20 (entite %d, type %d ignoree)",
     " ERROR maximum degree for NSPLINE  = 20 (entity %d, kind %d dropped)"},
    {"geometry.body_counts", "ERREUR entite %d (type %d) ignoree : nombres incoherents ou negatifs",
     "ERROR entity %d (kind %d) dropped: inconsistent or negative counts"},
    {"geometry.body_knots", "ERREUR entite %d (type %d) ignoree : noeuds decroissants ou domaine vide",
     "ERROR entity %d (kind %d) dropped: decreasing knots or empty range"},
    {"geometry.body_weights", "ERREUR entite %d (type %d) ignoree : poids nul ou negatif",
     "ERROR entity %d (kind %d) dropped: zero or negative weight"},
    {"geometry.body_polyline", "ERREUR entite %d (type %d) ignoree : polyligne de moins de deux points",
     "ERROR entity %d (kind %d) dropped: polyline of fewer than two points"},
    {"geometry.body_number", "ERREUR entite %d (type %d) ignoree : valeur non finie ou axe nul",
     "ERROR entity %d (kind %d) dropped: value not finite or zero axis"},
    {"geometry.body_missing", "ERREUR entite %d (type %d) ignoree : courbe, surface ou tableau absent",
     "ERROR entity %d (kind %d) dropped: curve, surface or array missing"},
    {"geometry.body_kind", "ERREUR entite %d (type %d) ignoree : type de courbe ou de surface inattendu",
     "ERROR entity %d (kind %d) dropped: unexpected curve or surface kind"},

    // geometry: tools and holders
    {"geometry.tool_invalid", "ERREUR outil sans geometrie (cos A = 0) : %d A = %.3f",
     "ERROR tool without geometry (cos A = 0) : %d A = %.3f"},
    {"geometry.tool_change_failed", "ERREUR changement d outil impossible : %d",
     "ERROR tool change failed : %d"},

    // kernel: kinematics and arcs

    // kernel: motion and machine words
    {"kernel.circle_pending",
     "ERREUR cercle en attente de ses points : les GOTO qui suivent sont pris comme points du cercle",
     "ERROR circle waiting for its points: the following GOTO are taken as circle points"},
    {"kernel.copy_count", "ERREUR le nombre de copies doit etre au moins 1 : %ld",
     "ERROR the copy count must be at least 1 : %ld"},
    {"kernel.copy_in_range", "ERREUR COPY dans le domaine qu'il repete (INDEX/%ld, NOMORE manque) : ignore",
     "ERROR COPY inside the range it repeats (INDEX/%ld, NOMORE missing) : ignored"},

    // kernel: CL files
    {"kernel.clfile_truncated", " ERREUR le clfile s arrete au milieu d un enregistrement (octet %ld)",
     " ERROR the clfile ends inside a record (byte %ld)"},
    {"kernel.clfile_corrupt", " ERREUR enregistrement illisible dans le clfile (octet %ld)",
     " ERROR unreadable record in the clfile (byte %ld)"},
    {"kernel.clfile_too_long", " ERREUR enregistrement de plus de 1024 mots dans le clfile (octet %ld)",
     " ERROR record of more than 1024 words in the clfile (byte %ld)"},
    {"kernel.clfile_continuation", " ERREUR suite d enregistrement sans son debut dans le clfile (octet %ld)",
     " ERROR continuation of a record without its start in the clfile (byte %ld)"},
    {"kernel.clfile_no_end", " ERREUR le clfile se termine sans son enregistrement de fin 14000",
     " ERROR the clfile ends without its 14000 end record"},
    {"kernel.clfile_short", " ERREUR enregistrement trop court dans le clfile : %ld",
     " ERROR record too short in the clfile : %ld"},
    {"kernel.clfile_number", " ERREUR valeur qui n est pas un nombre dans le clfile : %ld",
     " ERROR value that is not a number in the clfile : %ld"},

    // kernel: ISO tapes
    {"iso.block_too_long", " ERREUR bloc de plus de 1023 caracteres : lu en plusieurs blocs",
     " ERROR block longer than 1023 characters : read as several blocks"},
    {"iso.number_too_long", " ERREUR nombre trop long, lu comme 0 : %s", " ERROR number too long, read as 0 : %s"},

    // kernel: collisions, replay, machine definition writer

    // display and stock
    {"display.image_alloc", "ERREUR allocation de l'image %d * %d\n", "ERROR Image allocation %d * %d\n"},
    {"usi.mat_bad", " ERREUR fichier matiere illisible ou tronque : %s",
     " ERROR material file unreadable or truncated : %s"},
    {"usi.batch_no_stock", "Pas de brut : l'element %d n'a pas de solide\n",
     "No stock: element %d has no solid\n"},
    {"usi.batch_removed", "Programme %s : %.3f mm3 enleves\n", "Program %s : %.3f mm3 removed\n"},
    {"usi.batch_stock", "Brut de l'element %d : %.3f mm3 avant, %.3f apres, %d alertes (%s)\n",
     "Stock of element %d : %.3f mm3 before, %.3f after, %d alerts (%s)\n"},
    {"usi.cnf_bad_line", "ERREUR ligne d'usinage ignoree : %s", "ERROR machining line ignored : %s"},
    {"usi.tol_refused", "ERREUR tolerance d'usinage %g refusee, %g gardee",
     "ERROR machining tolerance %g refused, %g kept"},

    // toolkit and platform

    // user interface
};

const std::unordered_map<std::string_view, const MSG_OWN*>& index() {
  static const std::unordered_map<std::string_view, const MSG_OWN*> map = [] {
    std::unordered_map<std::string_view, const MSG_OWN*> m;
    for (const MSG_OWN& e : kTable) m.emplace(e.key, &e);
    return m;
  }();
  return map;
}

const char* lookup(const char* key, bool english) {
  static char missing[160];
  auto it = index().find(key ? key : "");
  if (it != index().end()) return english ? it->second->en : it->second->fr;
  std::snprintf(missing, sizeof missing, "? %.150s ?", key ? key : "");
  return missing;
}

}  // namespace

const char* msg_own(const char* key) { return lookup(key, msg_language == 2); }
const char* msg_own_fr(const char* key) { return lookup(key, false); }
const char* msg_own_en(const char* key) { return lookup(key, true); }

const MSG_OWN* msg_own_table(int* count) {
  if (count) *count = static_cast<int>(sizeof kTable / sizeof kTable[0]);
  return kTable;
}
