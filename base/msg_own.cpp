/*
 * Answers a string key with its French or English text from one constant table, through a hash
 * index built on the first lookup. The three text functions differ only in how they choose the
 * language; an unknown key gives a visible marker instead of null. The texts are handed out
 * unformatted, so a caller must pass values matching the conversions of the entry it names, and
 * changing a conversion means changing those callers too. Some texts carry their own final line
 * end and others do not, which the printing code has to take into account.
 */
#include "base/msg_own.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "base/msg.h"

namespace {

// Keys are "subsystem.what". Texts are printf formats where a value follows;
// both languages take the same conversions in the same order.
const MSG_OWN kTable[] = {
    // korvel-batch: its usage text, the console's report of a run, the exit
    // codes' causes (kept together: the user's manual quotes them)
    {"startup.usage",
     "Usage : korvel-batch [OPTION]... CONFIGURATION\n"
     "Execute un fichier de configuration d'un environnement korvel sans fenetre.\n"
     "Sa ligne MACHINAME= choisit la machine ; chaque ligne FICHIER= traite un\n"
     "programme piece (source APT, fichier CL ou bande CN) par les macros de la\n"
     "machine, qui ecrivent les bandes CN. Lancez-le dans le repertoire de\n"
     "l'environnement, TMX designant ce repertoire : CONFIGURATION y designe\n"
     "config/CONFIGURATION.cnf (\".cnf\" peut etre omis). Les options et le nom de\n"
     "configuration viennent dans n'importe quel ordre.\n"
     "\n"
     "Options :\n"
     "  -N            enregistrement d'environnement N du fichier de demarrage\n"
     "                (0 par defaut)\n"
     "  -LF, -LU      messages en francais (par defaut) ou en anglais ; la\n"
     "                variable d'environnement TMX_US, si elle existe, donne\n"
     "                aussi l'anglais\n"
     "  -D FICHIER    le fichier de definition de demarrage FICHIER au lieu de\n"
     "                $TMX/korvel.def\n"
     "  --collisions  rejoue chaque programme traite pour les collisions dans sa\n"
     "                liste de collisions\n"
     "  --machining   enleve les mouvements de chaque programme traite d'un brut\n"
     "                de l'element courant (vue de dessus, 0.1 mm), affiche les\n"
     "                volumes enleves et ecrit le journal des alertes\n"
     "  --compare MODELE\n"
     "                avec --machining (qu'il implique) : compare le brut usine\n"
     "                au modele STL MODELE et affiche la matiere en plus et en\n"
     "                moins avec leurs epaisseurs\n"
     "  --help        affiche ce texte\n"
     "\n"
     "Fichiers :\n"
     "  bandes CN  les macros les ouvrent (OPENW) dans le repertoire du genre du\n"
     "             programme piece (APT=, CLFILE= ou NCTAPE= de l'environnement) ;\n"
     "             la console nomme chaque fichier ecrit par les macros\n"
     "  listes     info.M.C, erreur.M.C et collision.M.C (machine M, canal C) et\n"
     "             les journaux d'alertes usinage.S (element brut S) vont dans le\n"
     "             repertoire korvel-UID sous $TMPDIR (/tmp sans TMPDIR), UID\n"
     "             etant le numero de l'utilisateur ; il est cree en mode 0700 et\n"
     "             refuse s'il appartient a un autre utilisateur ; la console\n"
     "             nomme chaque liste qui contient des messages\n"
     "  Chaque message de la console commence par le fichier et la ligne de\n"
     "  l'instruction qu'il concerne (apt\\part.apt:4: ERREUR syntaxe GOTO).\n"
     "\n"
     "Codes de sortie :\n"
     "  0    tout s'est deroule sans erreur\n"
     "  1    un message d'erreur a ete donne pendant le traitement (un programme\n"
     "       piece qui ne peut pas etre ouvert compte ici), ou une erreur fatale a\n"
     "       arrete le traitement\n"
     "  2    ligne de commande, fichier de configuration ou environnement\n"
     "       incorrect (option inconnue, configuration impossible a ouvrir,\n"
     "       MACHINAME= inconnu, fichiers de demarrage ou de machine absents ou\n"
     "       faux, repertoire des listes refuse)\n"
     "  3    des collisions ou des alertes d'usinage ont ete trouvees (avec ou\n"
     "       sans erreurs)\n"
     "  130  interrompu par Ctrl-C : le programme en cours se termine quand meme\n"
     "       par sa macro FINI, qui ferme la bande\n",
     "Usage: korvel-batch [OPTION]... CONFIGURATION\n"
     "Runs a configuration file of a korvel environment without a window. Its\n"
     "MACHINAME= line selects the machine; each FICHIER= line processes a part\n"
     "program (APT source, CL file or NC tape) through the machine's macros, which\n"
     "write the NC tapes. Run it in the environment's directory with TMX set to\n"
     "that directory: CONFIGURATION names config/CONFIGURATION.cnf there (\".cnf\"\n"
     "may be left out). Options and the configuration name come in any order.\n"
     "\n"
     "Options:\n"
     "  -N            environment record N of the start-up file (default 0)\n"
     "  -LF, -LU      messages in French (the default) or in English; the\n"
     "                environment variable TMX_US, when set, also gives English\n"
     "  -D FILE       the start-up definition file FILE instead of $TMX/korvel.def\n"
     "  --collisions  replays every processed program for collisions into its\n"
     "                collision listing\n"
     "  --machining   removes every processed program's moves from a stock of the\n"
     "                current element (top view, 0.1 mm), prints the removed\n"
     "                volumes and writes the alert log\n"
     "  --compare MODEL\n"
     "                with --machining (which it implies): compares the machined\n"
     "                stock with the STL model MODEL and prints the material\n"
     "                left and removed beyond it with their thicknesses\n"
     "  --help        prints this text\n"
     "\n"
     "Files:\n"
     "  NC tapes   the macros open them (OPENW) in the directory of the part\n"
     "             program's kind (APT=, CLFILE= or NCTAPE= of the environment);\n"
     "             the console names each file the macros wrote\n"
     "  listings   info.M.C, erreur.M.C and collision.M.C (machine M, channel C)\n"
     "             and the alert logs usinage.S (stock element S) go to the\n"
     "             directory korvel-UID below $TMPDIR (/tmp without TMPDIR), UID\n"
     "             being the user's number; it is created with mode 0700 and\n"
     "             refused when another user owns it; the console names each\n"
     "             listing that holds messages\n"
     "  Each message on the console starts with the file and line of the\n"
     "  statement it is about (apt\\part.apt:4: ERROR GOTO syntaxe).\n"
     "\n"
     "Exit codes:\n"
     "  0    everything ran clean\n"
     "  1    an error message was given while processing (a part program that\n"
     "       cannot be opened counts here), or a fatal error ended processing\n"
     "  2    bad command line, configuration file or environment (unknown option,\n"
     "       configuration that cannot be opened, unknown MACHINAME=, missing or\n"
     "       broken start-up or machine files, listing directory refused)\n"
     "  3    collisions or machining alerts were found (errors or not)\n"
     "  130  interrupted by Ctrl-C: the program being processed still ends with\n"
     "       its FINI macro, which closes the tape\n"},
    {"startup.unknown_option", "ERREUR option inconnue : %s (korvel-batch --help donne l'usage)",
     "ERROR unknown option : %s (korvel-batch --help gives the usage)"},
    {"startup.no_configuration", "ERREUR aucun nom de configuration (korvel-batch --help donne l'usage)",
     "ERROR no configuration name (korvel-batch --help gives the usage)"},
    {"startup.machine_unknown", "ERREUR MACHINAME= : aucun environnement de ce nom dans le fichier de demarrage : %s",
     "ERROR MACHINAME= : no environment of this name in the start-up file : %s"},
    {"startup.interrupted", "Traitement interrompu par l'utilisateur (Ctrl-C)",
     "Processing interrupted by the user (Ctrl-C)"},
    {"base.report_error_listing", "Liste des erreurs", "Error listing"},
    {"base.report_info_listing", "Liste d'information", "Information listing"},
    {"base.report_colli_listing", "Liste des collisions", "Collision listing"},
    {"base.report_alert_log", "Journal des alertes", "Alert log"},
    {"base.report_macro_file", "Fichier ecrit par les macros", "File written by the macros"},
    {"base.report_dir_refused",
     "ERREUR le repertoire des listes %s appartient a un autre utilisateur ou n'est pas un repertoire : listes non ecrites",
     "ERROR the listing directory %s belongs to another user or is not a directory : listings not written"},
    {"base.report_dir_not_made", "ERREUR le repertoire des listes %s ne peut pas etre cree : %s",
     "ERROR the listing directory %s cannot be created : %s"},
    // ISO tapes checked as a controller would: blocks it would refuse
    {"iso.code_undefined", " ERREUR code que le controleur ne definit pas : %s%d : bloc %s",
     " ERROR code the controller does not define : %s%d : block %s"},
    {"iso.number_malformed", " ERREUR nombre mal forme : %s%.*s : bloc %s", " ERROR malformed number : %s%.*s : block %s"},
    {"kernel.tool_unknown", " ATTENTION outil %d absent de la bibliotheque %s", " WARNING tool %d is not in the library %s"},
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

    // geometry: damaged STL files, tool sizes
    {"geometry.stl_bad_line", "%s ligne %ld : valeur illisible, facette ignoree : %s",
     "%s line %ld : unreadable value, facet dropped : %s"},
    {"geometry.stl_bad_more", "%s : %ld facettes ignorees en tout (valeurs illisibles)",
     "%s : %ld facets dropped in all (unreadable values)"},
    {"geometry.stl_not_finite", "%s : %ld facettes ignorees (coordonnees qui ne sont pas des nombres ou au-dela de 1e9)",
     "%s : %ld facets dropped (coordinates that are not numbers or beyond 1e9)"},
    {"geometry.stl_kind", "%s : annonce comme STL %s, le fichier est un STL %s : lu comme tel",
     "%s : given as %s STL, the file is %s STL : read as such"},
    {"geometry.stl_ascii", "ascii", "ascii"},
    {"geometry.stl_binary", "binaire", "binary"},
    {"geometry.tool_size", "ERREUR outil %d : dimension refusee, %s = %g",
     "ERROR tool %d : dimension refused, %s = %g"},
    {"geometry.tool_radius", "ERREUR outil %d : rayon %g incompatible avec le diametre %g",
     "ERROR tool %d : radius %g does not fit the diameter %g"},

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
    {"iso.number_too_long", " ERREUR nombre trop long, le bloc ne bouge pas : %s",
     " ERROR number too long, the block makes no move : %s"},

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

    // stock: limits
    {"usi.stock_too_big", "ERREUR brut de %d x %d dexels refuse : %.0f Mo demandes, limite %.0f Mo",
     "ERROR stock of %d x %d dexels refused : %.0f MB asked, limit %.0f MB"},
    // stock: cell grid of a rough, comparison with a model
    {"usi.model_not_finite", " ERREUR modele refuse : un point de la facette %ld n'est pas un nombre fini",
     " ERROR model refused : a point of facet %ld is not a finite number"},
    {"usi.model_too_far", " ERREUR modele refuse : un point de la facette %ld est au-dela de 1e12 mm",
     " ERROR model refused : a point of facet %ld lies beyond 1e12 mm"},
    {"usi.model_open", " ERREUR modele refuse : %zu aretes ouvertes, le solide n'est pas ferme",
     " ERROR model refused : %zu open edges, the solid is not closed"},
    {"usi.model_empty", " ERREUR modele refuse : aucune facette ou aucune epaisseur",
     " ERROR model refused : no facet or no thickness"},
    {"usi.compare_grid", " ERREUR comparaison : les deux bruts n'ont pas la meme grille",
     " ERROR comparison : the two stocks do not share one grid"},
    {"usi.batch_compare", "Comparaison du brut de l'element %d avec %s\n",
     "Comparison of the stock of element %d with %s\n"},
    {"usi.batch_material", "Matiere %c : %.3f mm3, epaisseur %.3f a %.3f mm sur %zu dexels\n",
     "Material %c : %.3f mm3, thickness %.3f to %.3f mm over %zu dexels\n"},
    {"usi.batch_material_none", "Matiere %c : %.3f mm3, rien de plus epais que %.3f mm\n",
     "Material %c : %.3f mm3, nothing thicker than %.3f mm\n"},
    {"usi.batch_compare_failed", "Comparaison avec %s non faite\n", "Comparison with %s not made\n"},

    // korvel-batch's progress bar on a terminal: the loops' titles by mode
    {"startup.bar_machining", "Usinage", "Machining"},
    {"startup.bar_collisions", "Test de collision", "Collision check"},
    {"startup.bar_reference", "Brut de reference", "Reference stock"},
    {"startup.bar_comparison", "Comparaison", "Comparison"},
    {"startup.bar_replay", "Rejeu", "Replay"},

    // korvel, the windowed program
    {"ui.usage",
     "usage : korvel [--backend headless|x11] [--shot image.png] [options] [configuration]\n"
     "  --backend  l'affichage : x11 (defaut quand DISPLAY est defini) ou headless\n"
     "  --shot     ecrit l'image de la fenetre principale une fois le demarrage fini, puis la ferme\n"
     "  les options et la configuration sont celles de korvel-batch (korvel-batch --help)\n",
     "usage: korvel [--backend headless|x11] [--shot picture.png] [options] [configuration]\n"
     "  --backend  the display: x11 (the default when DISPLAY is set) or headless\n"
     "  --shot     writes the main window's picture once start-up is over, then closes it\n"
     "  the options and the configuration are korvel-batch's (korvel-batch --help)\n"},
    {"ui.no_display", "ERREUR pas d'affichage : definir DISPLAY, ou --backend headless avec --shot",
     "ERROR no display: set DISPLAY, or use --backend headless with --shot"},
    {"ui.display_not_opened", "ERREUR l'affichage ne s'ouvre pas", "ERROR the display cannot be opened"},
    {"ui.shot_failed", "ERREUR l'image n'a pas pu etre ecrite dans %s", "ERROR the picture could not be written to %s"},

    // ui: the menu tree
    {"ui.cnf_no_name", "Config : aucun nom de fichier donne, rien n'est sauve",
     "Config: no file name given, nothing saved"},
    {"ui.menu_records_cut", "Menu Machine : %d environnements sur %d affiches, le menu n'en tient pas plus",
     "Machine menu: %d of %d environments listed, the menu holds no more"},

    // ui: machine dialogs and parameters
    {"ui.param_not_a_number", "ERREUR Parametres : une valeur n'est pas un nombre, l'ancienne est gardee",
     "ERROR Parameters: a value is not a number, the old one is kept"},
    {"ui.param_not_positive", "ERREUR %s: %g refuse, la valeur doit etre superieure a 0",
     "ERROR %s: %g refused, the value must be greater than 0"},
    {"ui.origin_name_cut", "Nom d'origine coupe a 19 caracteres : %s", "Origin name cut to 19 characters: %s"},
    {"ui.folder_too_long", "ERREUR %s: chemin de plus de 255 caracteres refuse, repertoires inchanges",
     "ERROR %s: path longer than 255 characters refused, folders unchanged"},

    // toolkit and platform
    {"plat.no_font",
     "ERREUR police DejaVu Sans Mono introuvable (fontconfig) : installer fonts-dejavu-core ; arret",
     "ERROR font DejaVu Sans Mono not found (fontconfig): install fonts-dejavu-core; stopping"},
    {"plat.no_x11", "ERREUR ce programme n'ouvre pas de fenetre X11", "ERROR this program opens no X11 window"},
    {"plat.x_visual", "x11 : l'affichage doit offrir un visuel couleurs vraies de 24 bits",
     "x11: the display needs a 24-bit true-colour visual"},
    {"plat.x_error", "x11 : erreur de protocole %s (requete %d.%d), ignoree",
     "x11: protocol error %s (request %d.%d), ignored"},

    // toolkit: items, layouts, boxes, menus
    {"toolkit.no_memory", "ERREUR memoire epuisee pour les elements d'une fenetre ; arret",
     "ERROR out of memory for the items of a window; stopping"},
    {"toolkit.menu_full", "menu %d : l'entree %d depasse les 50 entrees d'un menu, non ajoutee",
     "menu %d: entry %d is past the 50 entries of a menu, not appended"},

    // toolkit: text lists and the file selector
    {"browse.too_long", "Nom trop long pour sa zone (%d caracteres au plus) : %s",
     "Name too long for its field (at most %d characters): %s"},

    // user interface

    // ui: the tool window and the element dialogs
    {"ui.tool_lib_too_long", "Nom de librairie trop long (%d caracteres au plus) : %s",
     "Library name too long (at most %d characters): %s"},
    {"ui.elem_path_too_long", "Nom de fichier trop long (%d caracteres au plus) : %s",
     "File name too long (at most %d characters): %s"},
};

// Gives the index from key to table entry. The views and pointers in it refer to the constant
// table rather than to copies, which is sound because the table lasts as long as the program and
// its entries never move. Nothing changes the map once it is built, so iterators obtained from the
// returned reference stay valid.
const std::unordered_map<std::string_view, const MSG_OWN*>& index() {
  // The function-local static runs the lambda once, on the first call, and the language guarantees
  // that concurrent first calls wait for it to finish. Building on demand also lets a lookup work
  // during the initialisation of other files' static objects, whatever their order.
  static const std::unordered_map<std::string_view, const MSG_OWN*> map = [] {
    std::unordered_map<std::string_view, const MSG_OWN*> m;
    // emplace leaves an existing key alone, so if a key were entered twice the first entry in
    // table order would win and the second could not be reached by lookup, although the table and
    // its count would still include it. The loop variable must be a reference: the address of a
    // copy would dangle after each step.
    for (const MSG_OWN& e : kTable) m.emplace(e.key, &e);
    return m;
  }();
  return map;
}

// Finds a key by its exact characters, upper and lower case being distinct, and returns the text
// of the requested language. A known key gives a pointer into the constant table, valid for the
// whole run and not to be written. An unknown key gives the marker, for example "? ui.nothing ?",
// which contains no conversion of its own: used as a printf format it prints as it stands and the
// values passed with it are ignored.
const char* lookup(const char* key, bool english) {
  // One buffer serves all unknown keys in both languages, so a marker lasts only until the next
  // failed lookup; a caller needing two at once must copy the first. Being separate from
  // msg_buffer, it lets a lookup happen while a message is being kept there. Nothing guards it
  // against simultaneous failed lookups from several threads.
  static char missing[160];
  // A string_view cannot be built from a null pointer, so null is searched as an empty key and
  // takes the same path as other keys.
  auto it = index().find(key ? key : "");
  // The language is applied only after the entry is found, so both languages know exactly the same
  // keys and there is no fallback from one to the other.
  if (it != index().end()) return english ? it->second->en : it->second->fr;
  // At most 150 characters of the key are shown. With the two marks, their blanks and the
  // terminator that makes 2 + 150 + 2 + 1 = 155 bytes, inside the 160 of the buffer, so even a
  // very long key keeps its closing question mark.
  std::snprintf(missing, sizeof missing, "? %.150s ?", key ? key : "");
  return missing;
}

}  // namespace

// The language is read at each call, so a change of msg_language affects the next lookup, while a
// text fetched earlier stays in its old language. Only the value 2 selects English:
// "geometry.stl_binary" gives "binary" for 2 and "binaire" for 1 or another value.
const char* msg_own(const char* key) { return lookup(key, msg_language == 2); }
// Ignores msg_language, so the French text can be had without switching the language for the rest
// of the program.
const char* msg_own_fr(const char* key) { return lookup(key, false); }
// English counterpart, likewise independent of the current language. For an unknown key it returns
// the same buffer with the same content as the French one, so equal results do not by themselves
// show that the key exists.
const char* msg_own_en(const char* key) { return lookup(key, true); }

// Gives direct access to the entries in the order they are written, without building the index, so
// that a caller can go through keys and both texts together. The result is the table itself, not a
// copy: the caller neither changes nor frees it. There is no end marker after the last entry, so
// the count is the only limit for a loop.
const MSG_OWN* msg_own_table(int* count) {
  // The count comes from the size of the array, so it follows when entries are added or removed. A
  // null count is accepted for a caller that wants only the pointer. The division works because
  // kTable is a real array here; applied to the returned pointer it would give a wrong number.
  if (count) *count = static_cast<int>(sizeof kTable / sizeof kTable[0]);
  return kTable;
}
