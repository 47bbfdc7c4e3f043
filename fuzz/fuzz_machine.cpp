// The machine and controller definition files: one of them replaced by the
// input, the other a fixture's, and the machine built whole; an input
// machine file is then written back, and must read back as the same machine
// element by element, a second save giving the same bytes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "kernel/machine/mach_def.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two floats the same to the precision of a read-back direction (a vector
// normalised again may move in its last digits).
bool near(float a, float b) { return a == b || std::fabs(a - b) <= 1e-5f * std::fmax(1.0f, std::fabs(a)); }
bool near_n(const float* a, const float* b, int n) {
  for (int i = 0; i < n; i++)
    if (!near(a[i], b[i])) return false;
  return true;
}

// What the definition file sets of the elements and their limits.
struct Element {
  int parent, axis, wrap, tool, workpiece;
  uint32_t flags;
  float direction[3], world[9], origin, placement[6];
  std::string solid, colour;
  std::vector<int> partners, children;
  std::vector<float> offsets;   // per link: offset and rotation
};
struct Shape {
  std::vector<Element> elements;
  float limits[27];
  bool axis[9];   // the axes with an element: only their limits are written
  std::vector<int> heads, tables;
};

Shape shape_of(const CN* m) {
  Shape s;
  for (const AXE& a : m->axes) {
    Element e{a.parent, a.axis, a.wrap, a.colli_tool, a.colli_workpiece, a.flags, {}, {}, a.origin_value, {},
              a.solid_file, a.colour, a.partners, {}, {}};
    std::memcpy(e.direction, a.direction, sizeof e.direction);
    std::memcpy(e.placement, a.placement, sizeof e.placement);
    // Frames only: the others' world matrices come from the axis values.
    if (a.flags & AXE_FRAME) std::memcpy(e.world, a.world_matrix, sizeof e.world);
    else std::fill(e.world, e.world + 9, 0.0f);
    for (const LIEN& l : a.links) {
      e.children.push_back(l.child);
      e.offsets.insert(e.offsets.end(), l.offset, l.offset + 3);
      e.offsets.insert(e.offsets.end(), l.rotation, l.rotation + 9);
    }
    s.elements.push_back(e);
  }
  for (int i = 0; i < 9; i++) {
    s.axis[i] = m->axis_elem[i] >= 0;
    s.limits[i] = m->LIMIT0.min[i];
    s.limits[9 + i] = m->LIMIT0.max[i];
    s.limits[18 + i] = m->max_feed[i];
  }
  for (const TETE& t : m->etat.tetes) s.heads.insert(s.heads.end(), {t.id, t.element});
  for (const TABLE& t : m->etat.tables) s.tables.insert(s.tables.end(), {t.id, t.element});
  return s;
}

bool same(const Shape& a, const Shape& b) {
  if (a.elements.size() != b.elements.size() || a.heads != b.heads || a.tables != b.tables) return false;
  for (int i = 0; i < 27; i++)
    if (a.axis[i % 9] && !near(a.limits[i], b.limits[i])) return false;
  for (size_t k = 0; k < a.elements.size(); k++) {
    const Element &x = a.elements[k], &y = b.elements[k];
    if (x.parent != y.parent || x.axis != y.axis || x.wrap != y.wrap || x.flags != y.flags || x.tool != y.tool ||
        x.workpiece != y.workpiece || x.partners != y.partners || x.children != y.children ||
        x.solid != y.solid || x.colour != y.colour || x.offsets.size() != y.offsets.size())
      return false;
    if (!near_n(x.direction, y.direction, 3) || !near_n(x.world, y.world, 9) || !near(x.origin, y.origin) ||
        !near_n(x.placement, y.placement, 6) ||
        !near_n(x.offsets.data(), y.offsets.data(), (int)x.offsets.size()))
      return false;
  }
  return true;
}

struct Input {
  const uint8_t* data;
  size_t size;
};

// Set while the written file is read back: a fatal end there is the
// writer's fault, not the input's.
bool g_reading_back = false;

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  static const char* const kMachines[] = {"mill3_en.def", "head5_fr.def", "table5_en.def",
                                          "lathe_fr.def"};
  int which = fuzz_choice(in.data, in.size, 8);
  std::string dir = fuzz_fixture_copy("machines") + "/";
  msg_language = 2;
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", dir.c_str());
  static SIMUL env{};
  env = SIMUL{};
  std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
  std::string input = fuzz_write("input.def", in.data, in.size);
  if (which < 4) {  // the input is the machine file
    std::snprintf(env.DATA, sizeof env.DATA, "%s", input.c_str());
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "%scontrol_%s", dir.c_str(),
                  which % 2 ? "fr" : "en");
  } else {
    std::snprintf(env.DATA, sizeof env.DATA, "%s%s", dir.c_str(), kMachines[which - 4]);
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "%s", input.c_str());
  }
  CN* m = mach_cn_new(&env);
  mach_cn_cur = 0;
  if (which >= 4 || !m) return;
  // An input machine file written back by the writer builds again, as the
  // same machine; saved again, unchanged or read back, it keeps its bytes.
  Shape before = shape_of(m);
  if (machfile_save(m, 0) != 0) return;
  std::string first = file_text(input);
  if (machfile_save(m, 0) != 0 || file_text(input) != first) std::abort();
  mach_cn_free_all();
  g_reading_back = true;
  m = mach_cn_new(&env);
  g_reading_back = false;
  mach_cn_cur = 0;
  if (!m || !same(before, shape_of(m))) std::abort();
  if (machfile_save(m, 0) != 0 || file_text(input) != first) std::abort();
}

}  // namespace

int fuzz_target_machine(const uint8_t* data, size_t size) {
  Input in{data, size};
  g_reading_back = false;
  fuzz_run(body, &in, fuzz_machine_release);
  if (g_reading_back) std::abort();
  return 0;
}
