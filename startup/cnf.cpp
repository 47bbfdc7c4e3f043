#include "startup/cnf.h"

#include <cstdio>
#include <cstring>

#include "base/cnf_hooks.h"
#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/run_report.h"
#include "base/simul.h"
#include "base/util_num.h"
#include "base/util_path.h"
#include "base/util_text.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_session.h"
#include "kernel/record/trajet.h"
#include "startup/simul_select.h"
#include "stock/usi_init.h"
#include "stock/usi_mat.h"
#include "base/tk_dialog.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace {

constexpr const char* KW_TOLERANCE = "TOLERANCE=";
constexpr const char* KW_USINTOL = "USINTOL=";
constexpr const char* KW_MACHINAME = "MACHINAME=";

bool g_loading = false;
std::vector<std::string> g_unread;

bool starts_with(const char* line, const char* kw) {
  return std::strncmp(line, kw, std::strlen(kw)) == 0;
}

// Up to n numbers after the keyword, as "%f %f %f" reads them: the first one
// that is missing (or not finite) ends the reading, the rest keep their value.
void read_floats(const char* text, float* out, int n) {
  for (int i = 0; i < n; i++) {
    float v;
    int used = 0;
    if (!util_scan_float(text, &v, &used)) return;
    out[i] = v;
    text += used;
  }
}

// The path with ".cnf" appended when it holds ".cnf" nowhere; false when the
// result does not fit a path.

// Pass 1: the first MACHINAME= line that names a record selects it.
void pass_machine(FILE* f) {
  std::string line;
  while (fs_read_line(f, line)) {
    if (!starts_with(line.c_str(), KW_MACHINAME)) continue;
    int pos = (int)std::strlen(KW_MACHINAME);
    std::string name;
    util_token_next(line.c_str(), &pos, 0, name);
    int index = name.empty() ? -1 : simul_find(name.c_str());
    if (index >= 0) {
      simul_select(index);
      return;
    }
    // The programs would run on another machine than the one asked for.
    char text[512];
    std::snprintf(text, sizeof text, msg_own("startup.machine_unknown"), line.c_str() + pos);
    ui_message(text);
    run_report.setup = 1;
  }
}

// Pass 2: every reader but the views', in order; the first that takes the
// line ends its handling.
// The models' reader keeps a box's corners and a model's name from line to
// line of one file.
bool read_line_pass2(const char* line, float model_scratch[6], char* model_name) {
  if (cnf_read_tolerance(line)) return true;
  if (cnf_read_usintol(line)) return true;
  if (trajet_cnf_lire(line)) return true;
  if (model_session_read(line, model_scratch, model_name)) return true;
  if (mach_session_read(line)) return true;
  // The stock's reader comes next with its subsystem; until then its lines
  // are kept (cnf_unread_lines).
  if (outil_cnf_lire(line)) return true;
  // The stock's reader passes some of its lines on; no later reader wants them.
  if (usi_settings_read_line(line) || usi_settings_is_line(line)) return true;
  return false;
}

}  // namespace

int cnf_path(char* buf) {
  buf[0] = '\0';
  SIMUL* rec = simul_get(-1);
  if (!rec) return 1;
  size_t n = std::strlen(rec->CONFIG);
  if (n + 1 >= CNF_PATH_SIZE) return 0;
  std::memcpy(buf, rec->CONFIG, n);
  buf[n] = '\\';
  buf[n + 1] = '\0';
  return 1;
}

void cnf_write_tolerance(FILE* f) {
  std::fprintf(f, "TOLERANCE= %f %f %f\n", main_tolerance[0], main_tolerance[1], main_tolerance[2]);
}

void cnf_write_usintol(FILE* f) {
  std::fprintf(f, "USINTOL= %f %f %f\n", usi_tol, usi_axis_cos, usi_refresh_dist);
}

int cnf_read_tolerance(const char* line) {
  if (!starts_with(line, KW_TOLERANCE)) return 0;
  read_floats(line + std::strlen(KW_TOLERANCE), main_tolerance, 3);
  static const float defaults[3] = {MAIN_TOL_CONTROLLER_DEFAULT, MAIN_TOL_MODEL_DEFAULT,
                                    MAIN_TOL_ROTATION_DEFAULT};
  // A negative tolerance breaks the facetting and the kinematic sub-steps as
  // surely as a zero one: both give the default.
  for (int i = 0; i < 3; i++)
    if (main_tolerance[i] < 0.0001f) main_tolerance[i] = defaults[i];
  return 1;
}

int cnf_read_usintol(const char* line) {
  if (!starts_with(line, KW_USINTOL)) return 0;
  float v[3] = {usi_tol, usi_axis_cos, usi_refresh_dist};
  read_floats(line + std::strlen(KW_USINTOL), v, 3);
  // A tolerance of 0 or less would make every chordal count endless.
  if (!(v[0] >= 1e-4f)) {
    char msg[200];
    std::snprintf(msg, sizeof msg, msg_own("usi.tol_refused"), v[0], usi_tol);
    ui_message(msg);
    v[0] = usi_tol;
  }
  usi_tol = v[0];
  usi_axis_cos = v[1];
  usi_refresh_dist = v[2];
  return 1;
}

bool cnf_file_name(const char* path, std::string& out) {
  out = path ? path : "";
  if (out.find(".cnf") == std::string::npos) out += ".cnf";
  return out.size() < CNF_PATH_SIZE;
}

int cnf_save(const char* path) {
  std::string p;
  if (!cnf_file_name(path, p)) {
    ui_message(msg_fmt_str(15, 1, p.c_str()));
    return -1;
  }
  if (tk_confirm_write(p.c_str())) return 1;
  util_mkdirs(p.c_str());
  FS_REPLACE r;
  if (!fs_replace_open(&r, p.c_str(), "w")) {
    ui_message(msg_text(15, 1));
    return -1;
  }
  // Order of the file: own lines, tool library, views, models, machine and
  // its state, stock and machining settings, recorded programs.
  cnf_write_tolerance(r.f);
  cnf_write_usintol(r.f);
  outil_cnf_ecrire(r.f);
  ecran_ecrire_cnf(r.f);
  model_session_write(r.f);
  mach_session_write(r.f);
  usi_settings_write(r.f);
  trajet_cnf_ecrire(r.f);
  if (!fs_replace_commit(&r)) {
    ui_message(msg_text(15, 1));
    return -1;
  }
  return 0;
}

int cnf_load(const char* path) {
  if (g_loading) return -2;
  std::string p;
  if (!cnf_file_name(path, p)) return -1;
  FILE* f = fs_fopen(p.c_str(), "r");
  if (!f) return -1;
  g_loading = true;
  g_unread.clear();

  pass_machine(f);

  std::rewind(f);
  std::string line;
  std::vector<bool> taken;   // by line number, what pass 2 took
  float model_scratch[6] = {0, 0, 0, 0, 0, 0};
  char model_name[ELEM_NAME_SIZE] = "";
  while (fs_read_line(f, line)) {
    ui_flush_events();
    taken.push_back(read_line_pass2(line.c_str(), model_scratch, model_name));
  }

  std::rewind(f);
  size_t n = 0;
  while (fs_read_line(f, line)) {
    ui_flush_events();
    if (ecran_lire_cnf(line.c_str())) {
      n++;
      continue;
    }
    bool done = n < taken.size() && taken[n];
    n++;
    if (!done && !line.empty() && !starts_with(line.c_str(), KW_MACHINAME))
      g_unread.push_back(line);
  }
  std::fclose(f);
  g_loading = false;
  ui_toolbar_refresh();
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
  return 0;
}

int cnf_load_running() { return g_loading ? 1 : 0; }

const std::vector<std::string>& cnf_unread_lines() { return g_unread; }

// The menus reach the file through the base floor.
namespace {
const CNF_HOOKS kCnfHooks = {cnf_path, cnf_load, cnf_save};
[[maybe_unused]] const bool g_hooked = (cnf_hook(&kCnfHooks), true);
}  // namespace
