// Labels of the machine elements and the choice texts of the work offsets,
// as the machine dialogs list them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/msg.h"
#include "base/msg_own.h"
#include "kernel/machine/mach.h"

// Letters of the first code, in number order, bound to the word of an axis
// (XCODE .. WCODE); null when the machine has none.
static const char* axis_letters(const CN* m, int axis) {
  if (axis < 0 || axis > 8) return nullptr;
  for (const CODE& c : m->codes)
    if (c.word == 6503 + axis) return c.letters;
  return nullptr;
}

static std::string id_label(int group, int index, int id) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %d", msg_text(group, index), id);
  return buf;
}

std::string mach_axe_label(CN* m, int n) {
  if (!m || n < 0 || n >= (int)m->axes.size()) return " ??? ";
  size_t width = std::string(msg_text(6, 29)).size();
  for (const TETE& t : m->etat.tetes) width = std::max(width, id_label(6, 62, t.id).size());
  for (const TABLE& t : m->etat.tables) width = std::max(width, id_label(6, 63, t.id).size());
  for (int k = 0; k < 9; k++)
    if (const char* l = axis_letters(m, k)) width = std::max(width, std::string(l).size());

  const AXE& a = m->axes[n];
  std::string label;
  if (a.flags & AXE_FRAME) {
    label = msg_text(6, 29);
  } else if (a.flags & AXE_HEAD_HOLDER) {
    for (const TETE& t : m->etat.tetes)
      if (t.element == n) return id_label(6, 62, t.id);
    label = " ??? ";
  } else if (a.flags & AXE_TABLE_HOLDER) {
    for (const TABLE& t : m->etat.tables)
      if (t.element == n) return id_label(6, 63, t.id);
    label = " ??? ";
  } else {
    const char* l = axis_letters(m, a.axis);
    label = l ? l : " ??? ";
  }
  if (label.size() < width) label.append(width - label.size(), ' ');
  return label;
}

void mach_origine_choices(const ETAT* e, int* count1, std::string* text1, int* choice1,
                          int* count2, std::string* text2, int* choice2) {
  *text1 = msg_text(17, 38);
  *text2 = msg_text(17, 38);
  *count1 = *count2 = 0;
  *choice1 = *choice2 = -1;
  for (int i = 0; i < (int)e->origines.size(); i++) {
    const ORIGINE& o = e->origines[i];
    bool second = o.slot != 0;
    std::string* text = second ? text2 : text1;
    int* count = second ? count2 : count1;
    int* choice = second ? choice2 : choice1;
    *text += "|";
    *text += o.name;
    if (i == (second ? e->ofstno2 : e->ofstno1)) *choice = *count;
    (*count)++;
  }
}

void mach_solids_extent(const float axes[6], CN* m, float* min1, float* min2, float* max1, float* max2) {
  (void)axes; (void)min1; (void)min2; (void)max1; (void)max2;
  if (!m) return;
  // Without solids the bounds stay as they are. Placing solids needs the
  // chain evaluation and the solid module, which this build does not hold.
  for (const AXE& a : m->axes)
    if (a.solid) {
      msg_error(msg_own("kernel.no_solid_placing"));
      return;
    }
}
