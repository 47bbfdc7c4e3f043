// The input levels: the table, opening and closing a level, and reading the
// next statement of the current level.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/main_settings.h"
#include "base/simul.h"
#include "base/tfile.h"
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

NIVEAU trait_niveau_tab[TRAIT_NIVEAU_MAX];
int32_t trait_niveau_index = -1;

namespace {

std::string g_run_path;

CN* current_cn() { return mach_cn_current(); }

void init_level(NIVEAU* n, int kind);

// A level that could not be opened is popped before its error is shown, so
// the message is told against the level that asked for it.
int refuse(NIVEAU* n, const char* text) {
  init_level(n, 0);
  trait_niveau_index--;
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

// What the last opens of a word's macro found: its path and its recorded
// text. Every macro call opens its text again, and the path is a plain
// function of the environment's directory field, the root directory and the
// word's name: while those read the same, so does the path (the name is the
// same while the grammar's generation is: no word is overwritten without
// moving it). The text is taken again where it was while it holds that kind
// and that name (texts are only appended, never twice under one kind and
// name).
struct MacroText {
  const MAJOR* word = nullptr;
  unsigned long generation = 0;
  const SIMUL* simul = nullptr;
  int dir_kind = 0;
  bool explicit_field = false;
  std::string field, root, path;
  int file_index = -1;
  // The text found at file_index named path, while no name moved since.
  const TFILE* file = nullptr;
  unsigned long name_stamp = 0;
};
constexpr int MACRO_TEXT_MEMOS = 4;   // a program's few motion and feed words
MacroText g_macro_texts[MACRO_TEXT_MEMOS];
int g_macro_text_next = 0;

const char* macro_dir_field(const SIMUL* s, int kind) {
  switch (kind) {
    case 3: return s->MACRO;
    case 5: return s->MACGEN;
    case 6: return s->MACHINE;
    default: return nullptr;
  }
}

bool macro_text_holds(const MacroText& m, const MAJOR* word, const SIMUL* simul, int dir_kind) {
  if (m.word != word || m.generation != gram_table_generation || m.simul != simul || m.dir_kind != dir_kind)
    return false;
  if (std::strcmp(m.field.c_str(), macro_dir_field(simul, dir_kind)) != 0) return false;
  return m.explicit_field || std::strcmp(m.root.c_str(), main_root_dir) == 0;
}

// The text f at m's index read by its name, else the text putfile gives
// for path. Out of line: the open of a text kept does neither.
[[gnu::noinline]] int macro_text_find(MacroText* m, const TFILE* f, const char* path) {
  if (f && f->kind == TRAIT_KIND_MACRO && f->name && std::strcmp(f->name, path) == 0) {
    m->file = f;
    m->name_stamp = tfile_name_stamp;
    return m->file_index;
  }
  int index = putfile(TRAIT_KIND_MACRO, path);
  if (m) {
    m->file_index = index;
    m->file = nullptr;
  }
  return index;
}

// The recorded text of the macro at path, as putfile gives it. The text
// found last is taken again without reading its name while it is the very
// text and no name was set or released since.
inline int macro_text_file(MacroText* m, const char* path) {
  const TFILE* f = nullptr;
  if (m && m->file_index >= 0) {
    f = trajet_choisir_fichier(m->file_index);
    if (f && f == m->file && m->name_stamp == tfile_name_stamp && f->kind == TRAIT_KIND_MACRO)
      return m->file_index;
  }
  return macro_text_find(m, f, path);
}

// The text of a macro whose path is not kept: the path built, and kept when
// it was found. Out of line: its buffers stay off the common open's frame.
[[gnu::noinline]] int new_macro_text(const MAJOR* word, const SIMUL* simul, int dir_kind) {
  char dir[TRAIT_PATH_SIZE];
  char path[TRAIT_PATH_SIZE + GRAM_NAME_SIZE];
  bool found = simul && trait_chemin(simul, dir_kind, dir);
  if (!found) dir[0] = '\0';
  // Joined by hand: both parts fit.
  size_t dir_len = strnlen(dir, sizeof dir - 1);
  size_t name_len = strnlen(word->name, GRAM_NAME_SIZE - 1);
  std::memcpy(path, dir, dir_len);
  std::memcpy(path + dir_len, word->name, name_len);
  path[dir_len + name_len] = '\0';
  MacroText* m = nullptr;
  if (found) {
    // Only a path that was found is kept: a refused one is told at every open.
    m = &g_macro_texts[g_macro_text_next];
    g_macro_text_next = (g_macro_text_next + 1) % MACRO_TEXT_MEMOS;
    const char* field = macro_dir_field(simul, dir_kind);
    m->word = word;
    m->generation = gram_table_generation;
    m->simul = simul;
    m->dir_kind = dir_kind;
    m->explicit_field = util_path_is_explicit(field);
    m->field = field;
    m->root = m->explicit_field ? "" : main_root_dir;
    m->path = path;
    m->file_index = -1;
    m->file = nullptr;
  }
  return macro_text_file(m, path);
}

int open_macro(NIVEAU* n, MAJOR* word, ACTION* call) {
  n->word = word;
  if (!word || !word->macro) return refuse(n, msg_text(3, 2));
  trait_marquer_niveau(n);
  if (call) action_save_call(call, trait_niveau_index);
  CN* cn = current_cn();
  const SIMUL* simul = cn ? cn->simul : nullptr;
  int dir_kind = macro_dir_kind(word);
  if (simul) {
    for (MacroText& m : g_macro_texts) {
      if (!macro_text_holds(m, word, simul, dir_kind)) continue;
      n->file_index = macro_text_file(&m, m.path.c_str());
      return 1;
    }
  }
  n->file_index = new_macro_text(word, simul, dir_kind);
  return 1;
}

// The read buffers of the file levels; the pages of a level never opened on
// a file are never touched.
char g_level_buffers[TRAIT_NIVEAU_MAX][1 << 16];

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
  if (trait_niveau_index > 0 && kind == TRAIT_KIND_APT && clfile_type() == CLFILE_CADDS &&
      !insert_bcd(path, sizeof path)) {
    return refuse(n, msg_fmt_str(3, 2, path));
  }
  FILE* f = fs_fopen(path, "rb");
  if (!f) return refuse(n, msg_fmt_str(3, 2, path));
  // A program is read from start to end: blocks of 64 KiB instead of the
  // stream's 4 KiB take a sixteenth of the reads. The level's own buffer
  // outlives its stream, which is closed before the level opens another.
  std::setvbuf(f, g_level_buffers[trait_niveau_index], _IOFBF, sizeof g_level_buffers[0]);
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

NIVEAU* trait_niveaux() { return trait_niveau_tab; }

// Used by the run to set the index around FINI.
void trait_niveau_set(int32_t index) {
  if (index < -1) index = -1;
  if (index >= TRAIT_NIVEAU_MAX) index = TRAIT_NIVEAU_MAX - 1;
  trait_niveau_index = index;
}

int64_t trait_taille_fichier(int level) {
  if (level < 0 || level >= TRAIT_NIVEAU_MAX) return 0;
  FILE* f = trait_niveau_tab[level].file;
  if (!f) return 0;
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return end < 0 ? 0 : (int64_t)end;
}

int32_t trait_niveau_fichier() {
  if (trait_niveau_index < 0) return -1;
  for (int32_t i = trait_niveau_index; i > 0; i--)
    if (trait_niveau_tab[i].kind != TRAIT_KIND_MACRO) return i;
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

namespace {

[[gnu::noinline]] void report_unbalanced(const NIVEAU* n) {
  if (trait_if_prof != n->if_depth) msg_error(msg_fmt_long(3, 7, trait_if_prof));
  if (trait_loop_prof != n->loop_depth) msg_error(msg_fmt_long(3, 34, trait_loop_prof));
  if (trait_loop_saut) msg_error(msg_text(3, 37));
}

// trait_verifier_niveau, in line for every level's close: the reports out
// of the way of a balanced level.
inline void verify_level(NIVEAU* n) {
  if (trait_if_prof != n->if_depth || trait_loop_prof != n->loop_depth || trait_loop_saut) report_unbalanced(n);
  // An unclosed block must not swallow what follows the level: the depths
  // go back to what they were when it was opened.
  trait_if_prof = n->if_depth;
  trait_loop_prof = n->loop_depth;
  trait_loop_saut = 0;
}

}  // namespace

void trait_verifier_niveau(NIVEAU* n) {
  if (n) verify_level(n);
}

int trait_ouvrir(int kind, const char* name, MAJOR* word, ACTION* call) {
  if (trait_niveau_index + 1 >= TRAIT_NIVEAU_MAX) {
    msg_error(msg_text(3, 1));
    return 0;
  }
  trait_niveau_index++;
  NIVEAU* n = &trait_niveau_tab[trait_niveau_index];
  init_level(n, kind);
  int ok = kind == TRAIT_KIND_MACRO ? open_macro(n, word, call) : open_file(n, kind, name);
  if (!ok) return 0;
  if (trait_niveau_index == 0 && kind != TRAIT_KIND_MACRO) {
    CN* cn = current_cn();
    trait_ouvrir(TRAIT_KIND_MACRO, nullptr, cn ? gram_find_major_code(cn, MAJOR_INIT) : nullptr,
                 nullptr);
  }
  return 1;
}

namespace {

// The EOF word of the table last asked: every level's end asks for it. The
// answer holds while the table is the one it was found in (as its index does).
struct EofWord {
  const MAJOR* data = nullptr;
  size_t size = 0;
  unsigned long generation = 0;
  MAJOR* word = nullptr;
};
EofWord g_eof;

MAJOR* eof_word(CN* cn) {
  if (!cn) return nullptr;
  const std::vector<MAJOR>& t = cn->majors;
  if (g_eof.data == t.data() && g_eof.size == t.size() && g_eof.generation == gram_table_generation &&
      g_eof.data)
    return g_eof.word;
  MAJOR* w = gram_find_major_code(cn, MAJOR_EOF);
  g_eof = EofWord{t.data(), t.size(), gram_table_generation, w};
  return w;
}

}  // namespace

void trait_fermer(ACTION* a) {
  if (a) {
    a->major = eof_word(current_cn());
    a->code = a->major ? a->major->code : 0;
    a->slot_count = 0;
    a->text[0] = '\0';
    a->args[0] = '\0';
    a->macro_line = nullptr;
  }
  if (trait_niveau_index < 0) return;
  NIVEAU* n = &trait_niveau_tab[trait_niveau_index];
  if (n->file) {
    std::fclose(n->file);
    n->file = nullptr;
  }
  if (n->kind == TRAIT_KIND_NCTAPE) iso_index_free(trait_niveau_index);
  verify_level(n);
  trait_niveau_index--;
  if (trait_niveau_index < 0) return;
  NIVEAU* below = &trait_niveau_tab[trait_niveau_index];
  trajet_choisir_fichier(below->file_index);
  if (below->kind == TRAIT_KIND_MACRO) action_save(action_saved(trait_niveau_index), 0);
}

namespace {

// The file kinds of action_read_next, out of line: a macro line, the most
// read by far, goes through no further frame.
[[gnu::noinline]] void read_file_level(CN* cn, NIVEAU* n, ACTION* a) {
  switch (n->kind) {
    case TRAIT_KIND_CL: {
      int32_t level = trait_niveau_index;
      clfile_lire_bloc(a);
      if (trait_niveau_index == level && n->file) n->position = std::ftell(n->file);
      break;
    }
    case TRAIT_KIND_APT:
      // A statement resumed after a comma lies on the line last counted.
      n->statement_line = n->line_counter + 1;
      if (!cn || !n->file ||
          action_read_apt(cn, n->file, trait_niveau_index, &n->position, &n->new_line, &n->line_counter,
                          n->text, a))
        trait_fermer(a);
      break;
    case TRAIT_KIND_NCTAPE:
      if (!cn || !n->file || iso_read_action(n->file, n->text, &n->position, n->read_limit, a))
        trait_fermer(a);
      break;
    default:
      // A level of a kind that has no reader ends at once.
      trait_fermer(a);
      break;
  }
}

}  // namespace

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
  if (n->kind != TRAIT_KIND_MACRO) {
    read_file_level(cn, n, a);
    return action_pile;
  }
  int32_t pos = (int32_t)n->position;
  // A level past its last line ends without asking the reader (as it
  // would answer).
  MACRO* m = n->word ? n->word->macro : nullptr;
  int end = !cn || !m || pos < 0 || pos >= m->line_count ||
            macro_read_line(cn, m, trait_niveau_index, &pos, a);
  n->position = pos;
  if (end) trait_fermer(a);
  return action_pile;
}

void trait_jusqua(int level) {
  while (trait_niveau_index >= level && trait_niveau_index >= 0) trait_action(action_read_next());
}
