// The input levels: the table, opening and closing a level, and reading the
// next statement of the current level.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "base/util_path.h"
#include "kernel/lang/action.h"
#include "kernel/input/clfile.h"
#include "kernel/input/clfile_type.h"
#include "kernel/lang/gram.h"
#include "kernel/input/iso.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/run/trait_path.h"
#include "kernel/run/trait_internal.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"

namespace {

NIVEAU g_levels[TRAIT_NIVEAU_MAX];
int32_t g_index = -1;
std::string g_run_path;

CN* current_cn() { return mach_cn_current(); }

void init_level(NIVEAU* n, int kind);

// A level that could not be opened is popped before its error is shown, so
// the message is told against the level that asked for it.
int refuse(NIVEAU* n, const char* text) {
  init_level(n, 0);
  g_index--;
  msg_error(text);
  return 0;
}

void init_level(NIVEAU* n, int kind) {
  n->file = nullptr;
  n->kind = kind;
  n->position = 0;
  n->read_limit = -1;
  n->if_depth = 0;
  n->loop_depth = 0;
  n->text[0] = '\0';
  n->word = nullptr;
  n->file_index = -1;
  n->new_line = 1;
  n->line_counter = 0;
  n->name.clear();
  n->statement_line = 0;
}

// The directory kind a word's macro was found in.
int macro_dir_kind(const MAJOR* w) {
  if (w->flags & GRAM_F_MACHINE) return 6;
  if (w->flags & GRAM_F_MACGEN) return 5;
  return 3;
}

// CADDS keeps the APT sources it nests in a "_bcd" directory beside them.
bool insert_bcd(char* path, size_t size) {
  int cut = util_basename_pos(path);
  size_t len = std::strlen(path);
  if (len + 5 >= size) return false;
  std::memmove(path + cut + 5, path + cut, len - (size_t)cut + 1);
  std::memcpy(path + cut, "_bcd/", 5);
  return true;
}

int open_macro(NIVEAU* n, MAJOR* word, ACTION* call) {
  n->word = word;
  if (!word || !word->macro) return refuse(n, msg_text(3, 2));
  trait_marquer_niveau(n);
  if (call) {
    action_save(call, 0);
    action_save(call, g_index);
  }
  CN* cn = current_cn();
  char dir[TRAIT_PATH_SIZE];
  char path[TRAIT_PATH_SIZE + GRAM_NAME_SIZE];
  if (!cn || !trait_chemin(cn->simul, macro_dir_kind(word), dir)) dir[0] = '\0';
  // Joined by hand: this runs on every macro call, and both parts fit.
  size_t dir_len = strnlen(dir, sizeof dir - 1);
  size_t name_len = strnlen(word->name, GRAM_NAME_SIZE - 1);
  std::memcpy(path, dir, dir_len);
  std::memcpy(path + dir_len, word->name, name_len);
  path[dir_len + name_len] = '\0';
  n->file_index = putfile(TRAIT_KIND_MACRO, path);
  return 1;
}

int open_file(NIVEAU* n, int kind, const char* name) {
  if (kind != TRAIT_KIND_CL && kind != TRAIT_KIND_APT && kind != TRAIT_KIND_NCTAPE) {
    char text[TRAIT_PATH_SIZE + 96];
    std::snprintf(text, sizeof text, msg_own("kernel.input_kind_unknown"), msg_text(3, 2), name ? name : "");
    return refuse(n, text);
  }
  char path[TRAIT_PATH_SIZE];
  const char* run = trait_fichier_run();
  if (name && run[0] && std::strcmp(name, run) == 0) {
    if (std::strlen(name) >= sizeof path) return refuse(n, msg_fmt_str(3, 2, name));
    std::strcpy(path, name);
  } else if (!trait_chemin_fichier(kind, name ? name : "", path)) {
    return refuse(n, msg_fmt_str(3, 2, name ? name : ""));
  }
  if (g_index > 0 && kind == TRAIT_KIND_APT && clfile_type() == CLFILE_CADDS &&
      !insert_bcd(path, sizeof path)) {
    return refuse(n, msg_fmt_str(3, 2, path));
  }
  FILE* f = fs_fopen(path, "rb");
  if (!f) return refuse(n, msg_fmt_str(3, 2, path));
  n->file = f;
  n->name = path;
  if (kind == TRAIT_KIND_CL) clfile_entete(f);
  trait_marquer_niveau(n);
  n->file_index = putfile(kind, path);
  return 1;
}

}  // namespace

const char* trait_fichier_run() { return g_run_path.c_str(); }
void trait_fichier_run_set(const char* path) { g_run_path = path ? path : ""; }

int32_t trait_niveau() { return g_index; }
NIVEAU* trait_niveaux() { return g_levels; }
NIVEAU* trait_niveau_courant() { return g_index >= 0 ? &g_levels[g_index] : nullptr; }
int32_t trait_type_niveau() { return g_index >= 0 ? g_levels[g_index].kind : -1; }

// Used by the run to set the index around FINI.
void trait_niveau_set(int32_t index) {
  if (index < -1) index = -1;
  if (index >= TRAIT_NIVEAU_MAX) index = TRAIT_NIVEAU_MAX - 1;
  g_index = index;
}

int64_t trait_taille_fichier(int level) {
  if (level < 0 || level >= TRAIT_NIVEAU_MAX) return 0;
  FILE* f = g_levels[level].file;
  if (!f) return 0;
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return end < 0 ? 0 : (int64_t)end;
}

int32_t trait_niveau_fichier() {
  if (g_index < 0) return -1;
  for (int32_t i = g_index; i > 0; i--)
    if (g_levels[i].kind != TRAIT_KIND_MACRO) return i;
  return 0;
}

int trait_chemin_fichier(int kind, const char* name, char* out) {
  out[0] = '\0';
  if (!name) return 0;
  if (util_path_is_explicit(name)) {
    if (std::strlen(name) >= (size_t)TRAIT_PATH_SIZE) return 0;
    std::strcpy(out, name);
    return 1;
  }
  CN* cn = current_cn();
  if (!cn) return 0;
  char dir[TRAIT_PATH_SIZE];
  if (!trait_chemin(cn->simul, kind, dir)) return 0;
  if (std::strlen(dir) + std::strlen(name) >= (size_t)TRAIT_PATH_SIZE) return 0;
  std::strcpy(out, dir);
  std::strcat(out, name);
  return 1;
}

void trait_marquer_niveau(NIVEAU* n) {
  if (!n) n = trait_niveau_courant();
  if (!n) return;
  n->if_depth = trait_if_prof;
  n->loop_depth = trait_loop_prof;
  if (trait_if_prof >= 0 && trait_if_prof + 1 <= TRAIT_IF_MAX) trait_if_saut[trait_if_prof + 1] = 0;
}

void trait_verifier_niveau(NIVEAU* n) {
  if (!n) return;
  if (trait_if_prof != n->if_depth) msg_error(msg_fmt_long(3, 7, trait_if_prof));
  if (trait_loop_prof != n->loop_depth) msg_error(msg_fmt_long(3, 34, trait_loop_prof));
  if (trait_loop_saut) msg_error(msg_text(3, 37));
  // An unclosed block must not swallow what follows the level: the depths
  // go back to what they were when it was opened.
  trait_if_prof = n->if_depth;
  trait_loop_prof = n->loop_depth;
  trait_loop_saut = 0;
}

int trait_ouvrir(int kind, const char* name, MAJOR* word, ACTION* call) {
  if (g_index + 1 >= TRAIT_NIVEAU_MAX) {
    msg_error(msg_text(3, 1));
    return 0;
  }
  g_index++;
  NIVEAU* n = &g_levels[g_index];
  init_level(n, kind);
  int ok = kind == TRAIT_KIND_MACRO ? open_macro(n, word, call) : open_file(n, kind, name);
  if (!ok) return 0;
  if (g_index == 0 && kind != TRAIT_KIND_MACRO) {
    CN* cn = current_cn();
    trait_ouvrir(TRAIT_KIND_MACRO, nullptr, cn ? gram_find_major_code(cn, MAJOR_INIT) : nullptr,
                 nullptr);
  }
  return 1;
}

void trait_fermer(ACTION* a) {
  if (a) {
    CN* cn = current_cn();
    a->major = cn ? gram_find_major_code(cn, MAJOR_EOF) : nullptr;
    a->code = a->major ? a->major->code : 0;
    a->slot_count = 0;
    a->text[0] = '\0';
    a->args[0] = '\0';
    a->macro_line = nullptr;
  }
  if (g_index < 0) return;
  NIVEAU* n = &g_levels[g_index];
  if (n->file) {
    std::fclose(n->file);
    n->file = nullptr;
  }
  if (n->kind == TRAIT_KIND_NCTAPE) iso_index_free(g_index);
  trait_verifier_niveau(n);
  g_index--;
  if (g_index < 0) return;
  NIVEAU* below = &g_levels[g_index];
  trajet_choisir_fichier(below->file_index);
  if (below->kind == TRAIT_KIND_MACRO) action_save(action_saved(g_index), 0);
}

ACTION* action_read_next() {
  trait_lecture_debut();
  ACTION* a = action_stack(0);
  // A new statement numbers its temporaries from the start again; only the
  // counter is wanted here, not the name.
  // (var_table_current, inline: this runs for every statement; the machine
  // is asked for once)
  CN* cn = current_cn();
  if (VARTABLE* t = mach_vars_of_cn(cn)) t->tmp_counter = 0;
  else var_tmp_name(0);
  NIVEAU* n = trait_niveau_courant();
  if (!n) return a;
  n->text[0] = '\0';
  switch (n->kind) {
    case TRAIT_KIND_CL: {
      int32_t level = g_index;
      clfile_lire_bloc(a);
      if (g_index == level && n->file) n->position = std::ftell(n->file);
      break;
    }
    case TRAIT_KIND_APT:
      // A statement resumed after a comma lies on the line last counted.
      n->statement_line = n->line_counter + 1;
      if (!cn || !n->file ||
          action_read_apt(cn, n->file, g_index, &n->position, &n->new_line, &n->line_counter,
                          n->text, a))
        trait_fermer(a);
      break;
    case TRAIT_KIND_NCTAPE:
      if (!cn || !n->file || iso_read_action(n->file, n->text, &n->position, n->read_limit, a))
        trait_fermer(a);
      break;
    case TRAIT_KIND_MACRO: {
      int32_t pos = (int32_t)n->position;
      int end = !cn || !n->word || macro_read_line(cn, n->word->macro, g_index, &pos, a);
      n->position = pos;
      if (end) trait_fermer(a);
      break;
    }
    default:
      // A level of a kind that has no reader ends at once.
      trait_fermer(a);
      break;
  }
  return action_pile;
}

void trait_jusqua(int level) {
  while (g_index >= level && g_index >= 0) trait_action(action_read_next());
}
