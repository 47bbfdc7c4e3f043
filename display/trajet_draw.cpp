/*
 * Draws a tool path stored as links of records, and answers picks on it and its bounding box.
 * walk_range chooses the links, records_of hands their records to a callback, and project takes a
 * point through the store's transform and the view. ArcCount numbers arc steps for markers and
 * picks alike, so both agree on an arc's middle and end. Order matters: axis, offset and arc-step
 * records set state that the motion records after them use.
 */
#include <cstring>
#include "display/trajet_draw.h"

#include <cmath>

#include "base/ecran_options.h"
#include "base/gr_color.h"
#include "base/startdef_settings.h"
#include "base/ui_colours.h"
#include "base/util_num.h"
#include "display/draw_prim.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "view/ecran_proj.h"

namespace {

bool motion(int type) { return type >= TREC_POSITION && type <= TREC_ARC_CCW; }

int type_of(const TREC& r) { return r.code & 0xFF; }

// A record's colour, black when it names no ramp.
int pen(int colour) { return tk_color_rec(colour) ? colour : gr_black; }

// Screen point of a recorded point taken through the store's transform.
void project(const TRAJET* path, const ECRAN* view, const float p[3], float out[3]) {
  float w[3];
  trajet_transformer(path, p, w);
  ecran_projeter(view, w, out);
}

// The links first..last of a walk: first = start reached from link 0, last
// the current link (to_current) or the end of the chain; false when the
// walk ends before start.
bool walk_range(const TRAJET* path, int start, int to_current, long* first, long* last) {
  const long count = static_cast<long>(path->links.size());
  if (count == 0 || start < 0 || start >= count) return false;
  long end = count - 1;
  // With 10 links, start 2 and current link 4 the walk is 2 to 4; a current link below start, such
  // as -1, gives no walk.
  if (to_current) end = path->current_link < end ? path->current_link : end;
  if (end < start) return false;
  *first = start;
  *last = end;
  return true;
}

// The records of link l, within the store.
template <class F>
void records_of(const TRAJET* path, long l, F&& f) {
  const TLIEN& k = path->links[static_cast<size_t>(l)];
  if (k.first_record < 0) return;
  const long total = static_cast<long>(path->records.size());
  long end = static_cast<long>(k.first_record) + static_cast<long>(k.record_count);
  if (end > total) end = total;
  // The callback answers true whatever f does, so f cannot end the walk; code that wants to stop
  // keeps its own flag, as trajet_dessiner_troncon does with done.
  path->records.walk(static_cast<size_t>(k.first_record), static_cast<size_t>(end), [&](const TREC& r, size_t) {
    f(r);
    return true;
  });
}

// The step count of an arc from its type-13 record, guarded against values
// that are no count.
int arc_steps(const TREC& r) {
  float v = r.values[1];
  // Tested before the conversion, since turning NaN or a value beyond int's range into an int is
  // undefined; 1.0e9 fits.
  if (!std::isfinite(v) || v < 0) return 0;
  if (v > 1.0e9f) v = 1.0e9f;
  return util_trunc_int(v);
}

// Counts arc steps as the markers and the pick see them: 0 an ordinary
// point, 2 the middle step of an arc, 4 its last step.
struct ArcCount {
  int step = 0, steps = 0, middle = -1;
  void reset(const TREC& r) {
    step = 0;
    steps = arc_steps(r);
    // Eight steps give middle 5: step 5 answers 2 and step 8 answers 4. next tests the last step
    // first, so an arc of one or two steps, whose middle is also its last, answers 4 only.
    middle = steps / 2 + 1;
  }
  int next() {
    step++;
    if (step == steps) return 4;
    if (step == middle) return 2;
    return 0;
  }
};


// The recorded points of links first..last that carry a marker or a pick:
// motion records that are not intermediate steps, with their arc kind (0 an
// ordinary point, 2 an arc's middle step, 4 its last); with markers_only,
// the other steps of an arc are passed over.
template <class F>
void each_point(const TRAJET* path, long first, long last, bool markers_only, F&& f) {
  ArcCount arc;
  for (long l = first; l <= last; l++)
    records_of(path, l, [&](const TREC& r) {
      const int type = type_of(r);
      if (type == TREC_ARC_STEPS) {
        arc.reset(r);
        return;
      }
      if (!motion(type)) return;
      // The count advances before a record can be dropped; dropping first would shift the middle
      // and last step.
      const int kind = type >= TREC_ARC_CW ? arc.next() : 0;
      if (r.code & TREC_INTERMEDIATE) return;
      if (markers_only && type >= TREC_ARC_CW && kind == 0) return;
      f(r, l, kind);
    });
}

}  // namespace

int trajet_dessiner(const TRAJET* path, const ECRAN* view, int start, int to_current,
                    int compensation) {
  if (!path || !view || !path->display) return 0;
  long first, last;
  if (!walk_range(path, start, to_current, &first, &last)) return 0;
  const float length = startdef_axis_length;
  bool down = false, axis_pending = false, offset_pending = false, had_offset = false;
  float axis[3] = {0, 0, 0}, offset[3] = {0, 0, 0};
  float prev[3] = {0, 0, 0}, comp[3] = {0, 0, 0};
  int last_colour = -1;
  for (long l = first; l <= last; l++)
    records_of(path, l, [&](const TREC& r) {
      const int type = type_of(r);
      if (type == TREC_TOOL_AXIS) {
        for (int c = 0; c < 3; c++) axis[c] = r.values[c];
        axis_pending = true;
        return;
      }
      if (type == TREC_OFFSET) {
        for (int c = 0; c < 3; c++) offset[c] = r.values[c];
        offset_pending = true;
        return;
      }
      if (!motion(type)) return;
      // Unless ecran_flag_d() is set, a position or rapid move lifts the pen: its end point
      // becomes the new start and no path line leads to it.
      if ((type == TREC_POSITION || type == TREC_RAPID) && !ecran_flag_d()) down = false;
      float p[3];
      project(path, view, r.values, p);
      if (down && axis_pending && ecran_flag_repere()) {
        float tip[3], s[3];
        for (int c = 0; c < 3; c++) tip[c] = r.values[c] + length * axis[c];
        project(path, view, tip, s);
        draw_line(p, s, ui_colours.axis, 1.0f);
        axis_pending = false;
      }
      if (compensation) {
        if (offset_pending) {
          float q[3], cp[3];
          for (int c = 0; c < 3; c++) q[c] = r.values[c] + offset[c];
          project(path, view, q, cp);
          // A compensated line starts at prev, on the path itself, unless the motion before had an
          // offset too; then it joins on from that compensated point.
          if (!had_offset)
            for (int c = 0; c < 3; c++) comp[c] = prev[c];
          if (down) draw_line(comp, cp, ui_colours.axis, 1.0f);
          for (int c = 0; c < 3; c++) comp[c] = cp[c];
        }
        had_offset = offset_pending;
        offset_pending = false;
      }
      if (!down) {
        down = true;
        for (int c = 0; c < 3; c++) prev[c] = p[c];
        return;
      }
      const int colour = r.colour;
      // Moves under a pixel in the same colour are held back and prev stays, so they add up: steps
      // of 0.4 pixel in x draw nothing at 0.4 and 0.8, then one line at 1.2.
      if (!(colour == last_colour && std::fabs(p[0] - prev[0]) < 1.0f &&
            std::fabs(p[1] - prev[1]) < 1.0f)) {
        draw_line(prev, p, pen(colour), 1.0f);
        for (int c = 0; c < 3; c++) prev[c] = p[c];
      }
      last_colour = colour;
    });
  return 1;
}

void trajet_dessiner_points(const TRAJET* path, const ECRAN* view, int start, int to_current) {
  if (!path || !view) return;
  long first, last;
  if (!walk_range(path, start, to_current, &first, &last)) return;
  each_point(path, first, last, true, [&](const TREC& r, long, int) {
    float p[3];
    project(path, view, r.values, p);
    draw_cross(p, pen(r.colour));
  });
}

void trajet_dessiner_troncon(const TRAJET* path, const ECRAN* view, int from, int to) {
  if (!path || !view) return;
  const long count = static_cast<long>(path->links.size());
  if (from < 0 || from >= count || to < 0 || to >= count || to < from) return;
  float prev[3] = {0, 0, 0};
  bool have = false;
  // Links before from are walked without drawing to find the last motion point, where the first
  // line of the section starts.
  for (long l = 0; l < from; l++)
    records_of(path, l, [&](const TREC& r) {
      if (!motion(type_of(r))) return;
      project(path, view, r.values, prev);
      have = true;
    });
  const int colour = ui_colours.selection;
  const unsigned level = path->links[static_cast<size_t>(to)].level;
  bool done = false;
  for (long l = from; l < count && !done; l++) {
    // The section runs on past to until a link of the same level. With to = 3 at level 1, link 4
    // at level 2 and link 5 at level 1, link 4 is drawn whole and of link 5 only the first record
    // counts.
    const bool after = l > to && path->links[static_cast<size_t>(l)].level == level;
    bool first_record = true;
    records_of(path, l, [&](const TREC& r) {
      if (done) return;
      if (motion(type_of(r))) {
        float p[3];
        project(path, view, r.values, p);
        if (have) draw_line(prev, p, colour, 1.0f);
        for (int c = 0; c < 3; c++) prev[c] = p[c];
        have = true;
      }
      if (after && first_record) done = true;
      first_record = false;
    });
    if (after) done = true;
  }
}

namespace {
float g_picked[3];   // the point trajet_pick_path answers
}  // namespace

// The answer points to g_picked and holds recorded coordinates, before the store's transform; the
// next pick that finds a point overwrites it. out gets the link and the arc kind, or -1 twice when
// nothing is near.
const float* trajet_pick_path(const ECRAN* view, const TRAJET* path, int x, int y, int out[2],
                              int markers_only) {
  int ignored[2];
  if (!out) out = ignored;
  out[0] = out[1] = -1;
  if (!view || !path) return nullptr;
  long first, last;
  if (!walk_range(path, ecran_flag_trajet(), ecran_flag_b(), &first, &last)) return nullptr;
  // Squared pixels: the reach is 10, and a point 6 across and 8 down, at exactly 100, is not
  // taken.
  float best = 100.0f;
  const float* found = nullptr;
  each_point(path, first, last, markers_only != 0, [&](const TREC& r, long l, int kind) {
    float p[3];
    project(path, view, r.values, p);
    const float dx = p[0] - static_cast<float>(x), dy = p[1] - static_cast<float>(y);
    const float d = dx * dx + dy * dy;
    if (!(d < best)) return;
    best = d;
    // A step of an arc is computed when read: the point is kept here.
    std::memcpy(g_picked, r.values, sizeof g_picked);
    found = g_picked;
    out[0] = static_cast<int>(l);
    out[1] = kind;
  });
  return found;
}

const float* trajet_pick(const ECRAN* view, int prog, int x, int y, int out[2], int markers_only) {
  return trajet_pick_path(view, mach_trajet_of_prog(prog), x, y, out, markers_only);
}

// The box holds recorded coordinates without the store's transform. When 0 comes back the minimums
// stay above the maximums, so the box must not be used as an extent.
int trajet_boite_path(const TRAJET* path, float out[6]) {
  for (int c = 0; c < 3; c++) {
    out[c] = 100000.0f;
    out[3 + c] = -100000.0f;
  }
  if (!path) return 0;
  int found = 0;
  const long count = static_cast<long>(path->links.size());
  for (long l = 0; l < count; l++)
    records_of(path, l, [&](const TREC& r) {
      const int type = type_of(r);
      if (type < TREC_FEED || type > TREC_ARC_CCW) return;
      for (int c = 0; c < 3; c++) {
        if (r.values[c] < out[c]) out[c] = r.values[c];
        if (r.values[c] > out[3 + c]) out[3 + c] = r.values[c];
      }
      found = 1;
    });
  return found;
}

// A null path from the lookup is dealt with by the callee, which gives 0 and the inverted box.
int trajet_boite(int prog, float out[6]) { return trajet_boite_path(mach_trajet_of_prog(prog), out); }
