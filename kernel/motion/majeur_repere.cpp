// The motion statements before they run: the APT frame on their values,
// their syntax, GOTO as GOCYCL within a cycle, the GOLFT family turned into
// a GOCIR, INDIRV and PSIS, and the circles of CL files collected from their
// circle data and the GOTO points that follow.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_text.h"
#include "kernel/lang/action.h"
#include "kernel/input/clfile_type.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/run/trait.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"

float majeur_indirv_vec[3] = {0, 0, 0};
float majeur_psis_plan[6] = {0, 0, 0, 0, 0, 1};
MAJEUR_CERCLE_CL majeur_cercle_cl_etat;

namespace {

// The pending circle's points were already told lost once.
bool g_cercle_signale = false;

ACTIONSLOT* first_value_slot(ACTION* a) {
  if (!a || a->slot_count < 1 || a->slots[0].minor_code != ACTION_MINOR_VALUE) return nullptr;
  return &a->slots[0];
}

// The statement becomes a GOCIR of the current machine with these values.
void make_gocir(ACTION* a, const float* v, int n) {
  CN* cn = mach_cn_current();
  MAJOR* g = cn ? gram_find_major_code(cn, MAJOR_GOCIR) : nullptr;
  if (!g) {
    action_clear(a);
    return;
  }
  a->major = g;
  a->code = MAJOR_GOCIR;
  action_reset_slots(a);
  ACTIONSLOT* s = nullptr;
  for (int32_t i = 0; i < a->slot_count && !s; i++)
    if (a->slots[i].minor_code == ACTION_MINOR_VALUE) s = &a->slots[i];
  if (!s) return;
  s->present = 1;
  s->count = 0;
  for (int i = 0; i < n && s->count < a->value_capacity; i++) s->values[s->count++] = v[i];
}

void add_point(const float p[3]) {
  MAJEUR_CERCLE_CL& c = majeur_cercle_cl_etat;
  if (c.count < MAJEUR_CERCLE_POINTS) c.count++;
  std::memcpy(c.points[c.count - 1], p, sizeof c.points[0]);
}

// PTC: the lines of four blanks and x, y, z that follow are further points.
void read_ptc_points(FILE* f) {
  if (!f) return;
  std::string line;
  for (;;) {
    long start = std::ftell(f);
    if (start < 0 || !fs_read_line(f, line)) break;
    if (line.compare(0, 4, "    ") != 0) {
      std::fseek(f, start, SEEK_SET);
      break;
    }
    // A "$" continues the point with the next line, within one line buffer.
    std::string whole;
    for (;;) {
      size_t d = line.find('$');
      whole += line.substr(0, d);
      if (whole.size() >= (size_t)MAJEUR_LINE_SIZE - 1) {
        whole.resize((size_t)MAJEUR_LINE_SIZE - 1);
        break;
      }
      if (d == std::string::npos || !fs_read_line(f, line)) break;
    }
    float p[3] = {0, 0, 0};
    int pos = 0;
    for (float& x : p) util_token_float(whole.c_str(), &pos, ',', &x);
    add_point(p);
  }
}

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Finite values, none a negative zero: the identity's sums (ones and zeros
// times them, in double) give each of them back to the bit.
bool plain_values(const float v[3]) {
  uint32_t b[3];
  std::memcpy(b, v, sizeof b);
  bool plain = true;
  for (int i = 0; i < 3; i++) plain = plain && (b[i] & 0x7f800000u) != 0x7f800000u && b[i] != 0x80000000u;
  return plain;
}

// majeur_repere_point in the state e (null: none). Programs mostly run
// without a TRACUT: the frame's turn is then the identity, which leaves
// plain values as they are, and only the origin is added.
void repere_point_of(const ETAT* e, int mode, const float in[3], float out[3]) {
  float r[3] = {in[0], in[1], in[2]};
  if (!e) {
    util2_vcopy(r, out);
    return;
  }
  if (std::memcmp(e->APT_DATUM, kIdentity, sizeof kIdentity) == 0 && plain_values(r)) std::memcpy(out, r, sizeof r);
  else util2_mxv(e->APT_DATUM, r, out);
  if (mode == 0)
    for (int i = 0; i < 3; i++) out[i] += e->APT_DATUM[9 + i];
}

}  // namespace

void majeur_repere_point(int mode, const float in[3], float out[3]) {
  repere_point_of(mach_etat_current(), mode, in, out);
}

void majeur_repere_valeurs(ACTION* a, int mode) {
  if (!a) return;
  for (int32_t i = 0; i < a->slot_count; i++) {
    ACTIONSLOT& s = a->slots[i];
    if (s.minor_code != ACTION_MINOR_VALUE || !s.present) continue;
    if (s.count != 3 && s.count != 6 && s.count != 9) continue;
    majeur_repere_point(mode, s.values, s.values);
    for (int k = 3; k < s.count; k += 3) majeur_repere_point(1, s.values + k, s.values + k);
  }
}

int majeur_sans_cercle() { return majeur_cercle_cl_etat.state == 0 ? 1 : 0; }

void majeur_reinitialiser() {
  majeur_index_vider();
  majeur_correction_memo = MAJEUR_CORRECTION{};
  majeur_cercle_cl_etat = MAJEUR_CERCLE_CL{};
  g_cercle_signale = false;
  util2_vscale(majeur_indirv_vec, 0.0f, majeur_indirv_vec);
  const float psis[6] = {0, 0, 0, 0, 0, 1};
  std::memcpy(majeur_psis_plan, psis, sizeof psis);
}

void majeur_cercle_cl(int mode, ACTION* a) {
  MAJEUR_CERCLE_CL& c = majeur_cercle_cl_etat;
  if (c.state == 1 && mode != 0) {
    c.state = 2;
    return;
  }
  if (c.state != 2) return;
  c.state = 0;
  g_cercle_signale = false;
  if (c.count == 0) {
    msg_error(msg_text(3, 16));
    return;
  }
  if (clfile_type() == CLFILE_CADDS && c.count >= 3) {
    float centre[3], radius = 0, normal[3];
    if (util2_circle3p(c.points[0], c.points[1], c.points[c.count - 1], centre, &radius, normal)) {
      util2_vcopy(centre, c.centre);
      util2_vcopy(normal, c.axis);
      c.radius = radius;
    }
  }
  if (c.count >= 2) {
    float u[3], d[3], w[3];
    util2_vsub(c.centre, c.points[0], u);
    util2_vsub(c.points[0], c.points[1], d);
    util2_cross(u, d, w);
    if (util2_vlen(w) > 0.001f) {
      util2_normalize(w, 1e-4f);
      util2_vcopy(w, c.axis);
    }
  }
  const float* last = c.points[c.count - 1];
  float v[10] = {c.centre[0], c.centre[1], c.centre[2], c.axis[0], c.axis[1], c.axis[2],
                 c.radius,    last[0],     last[1],     last[2]};
  if (a) make_gocir(a, v, 10);
}

void majeur_syntaxe_goto(ACTION* a) {
  ACTIONSLOT* s = first_value_slot(a);
  MAJEUR_CERCLE_CL& c = majeur_cercle_cl_etat;
  const bool circle = c.state == 1 || c.state == 2;
  if (!s) {
    msg_error(msg_text(3, 14));
    // No tip at all: the macro and the built-in would move to made-up
    // values, so the statement runs as nothing.
    if (!circle) action_clear(a);
    return;
  }
  if (s->count == 0) return;
  if (s->count % 3 != 0) msg_error(msg_text(3, 14));
  // One or two values leave the tip unknown: no move to a made-up point.
  // From four values on the tip is whole and the tool axis is completed.
  if (s->count < 3 && !circle) {
    action_clear(a);
    return;
  }
  if (c.state == 1 || c.state == 2) {
    float p[3] = {s->values[0], s->count > 1 ? s->values[1] : 0.0f, s->count > 2 ? s->values[2] : 0.0f};
    if (c.count < 3) c.count++;
    std::memcpy(c.points[c.count - 1], p, sizeof p);
    int type = clfile_type();
    if (type == CLFILE_PTC) {
      NIVEAU* n = trait_niveau_courant();
      // A binary CL file holds no point lines: reading it as text would
      // take its records for points.
      read_ptc_points(n && n->kind != TRAIT_KIND_CL ? n->file : nullptr);
      c.state = 2;
      majeur_cercle_cl(0, a);
    } else if (type == CLFILE_GOELAN || type == CLFILE_UG) {
      c.state = 2;
      majeur_cercle_cl(0, a);
    } else {
      // A binary CL file completes the circle at its next motion record;
      // in a text the points wait for ever, which must not pass unseen.
      if (!g_cercle_signale && trait_type_niveau() != TRAIT_KIND_CL) {
        g_cercle_signale = true;
        msg_error(msg_own("kernel.circle_pending"));
      }
      action_clear(a);
    }
    return;
  }
  ETAT* e = mach_etat_current();
  if (e && e->cycle != 0) {
    CN* cn = mach_cn_current();
    if (MAJOR* g = cn ? gram_find_major_code(cn, MAJOR_GOCYCL) : nullptr) {
      a->major = g;
      a->code = MAJOR_GOCYCL;
    }
  }
  if (s->count < 3) return;
  repere_point_of(e, 0, s->values, s->values);
  if (s->count >= 6) repere_point_of(e, 1, s->values + 3, s->values + 3);
  if (s->count >= 9) repere_point_of(e, 1, s->values + 6, s->values + 6);
}

void majeur_syntaxe_gocir(ACTION* a) {
  ACTIONSLOT* s = first_value_slot(a);
  if (!s) {
    msg_error(msg_text(3, 13));
    return;
  }
  if (s->count < 7) {
    msg_error(msg_text(3, 13));
    return;
  }
  float* v = s->values;
  if (s->count == 7) {
    MAJEUR_CERCLE_CL& c = majeur_cercle_cl_etat;
    c.state = 1;
    util2_vcopy(v, c.centre);
    util2_vcopy(v + 3, c.axis);
    c.radius = v[6];
    c.count = 0;
    g_cercle_signale = false;
    action_clear(a);
    return;
  }
  majeur_repere_point(0, v, v);
  majeur_repere_point(1, v + 3, v + 3);
  if (s->count != 8 && s->count >= 10) majeur_repere_point(0, v + 7, v + 7);
  if (s->count >= 13) {
    util2_normalize(v + 10, 1e-4f);
    majeur_repere_point(1, v + 10, v + 10);
  }
}

void majeur_goxx(ACTION* a, int) {
  if (!a) return;
  ETAT* e = mach_etat_current();
  float centre[3], axis[3], r = 0;
  float centre0[3];   // before the frame
  ACTIONSLOT* sc = action_find_slot(a, MINOR_CIRCLE);
  ACTIONSLOT* sy = action_find_slot(a, MINOR_CYLNDR);
  const float* circle = sc && sc->present && sc->count > 0 ? var_block_circle((int)sc->values[0]) : nullptr;
  const float* cyl = !circle && sy && sy->present && sy->count > 0 ? var_block_circle((int)sy->values[0]) : nullptr;
  if (circle) {
    util2_vcopy(circle, centre0);
    util2_vcopy(circle + 3, axis);
    r = circle[6];
  } else if (cyl) {
    float line[6];
    std::memcpy(line, cyl, sizeof line);
    util2_vcopy(cyl + 3, axis);
    r = cyl[6];
    if (util2_line_plane(line, majeur_psis_plan, centre0) != 0) {
      msg_error(msg_text(3, 16));
      action_clear(a);
      return;
    }
  } else {
    // No drive surface: reported, and no circle is built from nothing.
    msg_error(msg_text(3, 15));
    action_clear(a);
    return;
  }
  majeur_repere_point(0, centre0, centre);
  majeur_repere_point(1, axis, axis);
  float tip[3] = {0, 0, 0};
  if (e) util2_vcopy(e->pts, tip);
  float u[3];
  util2_vsub(centre, tip, u);
  float ax[3] = {axis[0], axis[1], axis[2]};
  util2_normalize(ax, 1e-4f);
  util2_vreject(ax, u, u);
  util2_normalize(u, 1e-4f);
  util2_vreject(ax, majeur_indirv_vec, majeur_indirv_vec);
  float w[3];
  util2_cross(u, majeur_indirv_vec, w);
  if (util2_normalize(w, 1e-4f) != 0) {
    // Without a direction of travel the sense of the circle is unknown.
    msg_error(msg_text(3, 15));
    action_clear(a);
    return;
  }
  // The check surface, in the coordinates of the variables.
  float pts[6] = {0, 0, 0, 0, 0, 0};
  ACTIONSLOT* sl = action_find_slot(a, MINOR_LINE);
  ACTIONSLOT* sp = action_find_slot(a, MINOR_PLANE);
  const float* line = sl && sl->present && sl->count > 0 ? var_block_plane((int)sl->values[0]) : nullptr;
  const float* plane = sp && sp->present && sp->count > 0 ? var_block_plane((int)sp->values[0]) : nullptr;
  int met = -1;
  if (line && circle) {
    met = util2_line_sphere(line, centre0, r, 1e-4f, pts) == 0 ? 1 : 0;
  } else if (plane && cyl) {
    float inter[6], pl[6];
    std::memcpy(pl, plane, sizeof pl);
    met = 0;
    if (util2_plane_plane(majeur_psis_plan, pl, inter) == 0) {
      util2_vadd(inter, inter + 3, inter + 3);
      met = util2_line_sphere(inter, centre0, r, 1e-4f, pts) == 0 ? 1 : 0;
    }
  }
  if (met < 0) {
    msg_error(msg_text(3, 15));
    action_clear(a);
    return;
  }
  if (met == 0) {
    msg_error(msg_text(3, 16));
    action_clear(a);
    return;
  }
  float p1[3], p2[3];
  majeur_repere_point(0, pts, p1);
  majeur_repere_point(0, pts + 3, p2);
  float d1[3];
  util2_vsub(centre, p1, d1);
  util2_normalize(d1, 1e-4f);
  float c[3];
  util2_cross(u, d1, c);
  ACTIONSLOT* on = action_find_slot(a, MINOR_ON);
  bool with_on = on && on->present && on->count > 0;
  const float* end;
  if (util2_vlen(c) <= 0.001f) {
    bool behind = util2_dot(u, d1) < 0;
    end = with_on ? (behind ? p2 : p1) : (behind ? p1 : p2);
  } else {
    util2_normalize(c, 1e-4f);
    bool neg = util2_dot(w, c) <= -1e-4;
    end = with_on ? (neg ? p1 : p2) : (neg ? p2 : p1);
  }
  float v[10] = {centre[0], centre[1], centre[2], w[0], w[1], w[2], r, end[0], end[1], end[2]};
  make_gocir(a, v, 10);
}

void majeur_indirv(ACTION* a) {
  ACTIONSLOT* s = action_find_slot(a, ACTION_MINOR_VALUE);
  if (!s || !s->present || s->count != 3) return;
  majeur_repere_point(1, s->values, majeur_indirv_vec);
  util2_normalize(majeur_indirv_vec, 1e-4f);
}

void majeur_psis(ACTION* a) {
  ACTIONSLOT* s = action_find_slot(a, MINOR_PLANE);
  if (!s || !s->present || s->count < 1) return;
  if (const float* p = var_block_plane((int)s->values[0])) std::memcpy(majeur_psis_plan, p, sizeof majeur_psis_plan);
}

void majeur_pretransformer(ACTION* a) {
  if (!a || !a->major || trait_type_niveau() == TRAIT_KIND_MACRO) return;
  switch (a->major->code) {
    case MAJOR_FROM:
      majeur_repere_valeurs(a, 0);
      break;
    case MAJOR_GODLTA:
    case MAJOR_CUTCOM:
    case MAJEUR_CUTCOM_MACHINE:
      majeur_repere_valeurs(a, 1);
      break;
    case MAJOR_GOTO:
      majeur_syntaxe_goto(a);
      break;
    case MAJOR_GOCIR:
    case MAJOR_CIRCLE:
      majeur_syntaxe_gocir(a);
      break;
    case MAJOR_GOLFT:
      majeur_goxx(a, -2);
      break;
    case MAJOR_GORGT:
      majeur_goxx(a, 2);
      break;
    case MAJOR_GOFWD:
      majeur_goxx(a, 1);
      break;
    case MAJOR_GOBACK:
      majeur_goxx(a, -1);
      break;
    case MAJOR_INDIRV:
      majeur_indirv(a);
      break;
    case MAJOR_PSIS:
      majeur_psis(a);
      break;
    default:
      break;
  }
}
