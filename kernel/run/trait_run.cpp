// The reset of a channel and the run of one file.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/lang/action.h"
#include "kernel/input/clfile_type.h"
#include "kernel/lang/gram.h"
#include "kernel/input/iso.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/run/trait_internal.h"
#include "kernel/record/trajet.h"
#include "kernel/run/trait_read.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"
#include "kernel/record/ui_list.h"
#include "base/ui_hooks.h"
#include "base/msg_hooks.h"
#include "base/ui_progress.h"
#include "base/run_report.h"

namespace {

constexpr int FICHIER_NOM_SIZE = 80;

void set_file_variables(VARTABLE* t, const char* path, int kind) {
  int first = 1;
  VARIABLE* nom = var_entry_in(t, var_find_in(t, "FICHIER.nom", &first, nullptr));
  if (nom) var_set_string(nom, 0, std::string(path).substr(0, FICHIER_NOM_SIZE).c_str());
  first = 1;
  VARIABLE* format = var_entry_in(t, var_find_in(t, "FICHIER.format", &first, nullptr));
  if (format) var_set_value(format, 1, (float)kind, 0);
}

// Progress in percent of level 0 read; 64 bits, and an empty file reads as done.
int progress_of(int64_t position, int64_t size) {
  if (size <= 0 || position <= 0) return 0;
  int64_t v = position * 100 / size;
  return v > 100 ? 100 : (int)v;
}

// The first position of level 0 whose progress is at least percent: the
// run divides only when a new percentage is to be shown.
int64_t progress_position(int percent, int64_t size) {
  if (size <= 0 || percent > 100) return INT64_MAX;
  return (percent * size + 99) / 100;
}

}  // namespace


void trait_reinitialiser(PROG* p) {
  majeur_fichiers_fermer();
  majeur_reinitialiser();
  iso_init();
  mach_prog_free(p, 0);
  msg_status(main_title);
  ui_close_texts();
}

void trait_executer(int p, int kind, const char* path, int keep) {
  if (!path) path = "";
  ui_flush_events();
  CN* cn = mach_cn_current();
  if (!cn) return;
  int index = mach_prog_select(p);
  if (index < 0 || index >= (int)cn->progs.size()) return;
  PROG* prog = cn->progs[(size_t)index].get();
  p = index;
  cn->prog_view = 1;
  cn->update_count = 0;
  trait_reinitialiser(prog);
  trajet_msg_register();
  trait_msg_register();
  if (kind == TRAIT_KIND_CLEAR) {
    trait_fichier_run_set("");
    set_file_variables(&prog->vars, "", 0);
    ui_show_block(p, 0, 0);
    ui_set_position(p, 0);
    return;
  }
  mach_prog_start(cn, prog, keep);
  trait_fichier_run_set(path);
  set_file_variables(&prog->vars, path, kind);
  trait_niveau_set(-1);
  // Each run starts with balanced blocks, whatever the last one left.
  trait_controle_reset();
  trait_set_colonne_apt(clfile_type() == CLFILE_CATIA ? 72 : 0);
  msg_listing_open(prog, path);
  trajet_activer(&prog->trajet);

  if (!trait_ouvrir(kind, path, nullptr, nullptr)) {
    // Nothing was processed: the listings and the recording do not stay open.
    msg_listing_close();
    trajet_desactiver(&prog->trajet);
    return;
  }
  outil_lib_charger(cn, prog, path);
  int64_t size = trait_taille_fichier(0);
  ui_mode(1);

  bool interrupted = false;
  if (trait_niveau() != 0) {
    ui_progress_open(path);
    int shown = 0;
    NIVEAU* levels = trait_niveaux();
    // The progress is shown again once it has gone up by 2 percent.
    int64_t next_at = progress_position(shown + 2, size);
    while (trait_niveau() >= 0) {
      if (ui_progress_poll()) {
        interrupted = true;
        run_report.interrupted = 1;
      }
      if (levels[0].position >= next_at) {
        shown = progress_of(levels[0].position, size);
        ui_progress_set(shown);
        next_at = progress_position(shown + 2, size);
      }
      trait_action(action_read_next());
      if (interrupted && trait_type_niveau() != TRAIT_KIND_MACRO) break;
    }
    ui_progress_close();
  }
  msg_status(msg_text(3, trait_niveau() >= 0 ? 23 : 24));
  // Every level still open is closed, innermost first, so no file of a
  // nested level stays open and level 0 is not read again after FINI.
  while (trait_niveau() >= 0) trait_fermer(nullptr);

  trait_niveau_set(0);
  if (trait_ouvrir(TRAIT_KIND_MACRO, nullptr, gram_find_major_code(cn, MAJOR_FINI), nullptr))
    trait_jusqua(1);
  trait_niveau_set(-1);

  majeur_fichiers_fermer();
  msg_listing_close();
  trajet_desactiver(&prog->trajet);
  ui_mode(0);
  ui_recadrer(0, 0);
  ui_toolbar_refresh();
  ui_goto(p, 0, trajet_naviguer(p, 0, 2, 0), 0);
  ui_flush_events();
}
