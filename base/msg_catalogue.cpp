/*
 * Answers catalogue keys from two arrays of text pointers, one per language, which the first valid
 * lookup fills from the message tables. Text requests and keyword comparisons share the same
 * lookup but treat an absent key differently: the former write a marker to msg_buffer, the latter
 * build it locally.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/msg_texts.h"
#include "base/msg_hooks.h"

int msg_language = 1;
char msg_buffer[1024];

namespace {

// Groups 1 to 20 take slots 1 to 20, group 100 slot 21; 0 is no group.
constexpr int kSlots = 22;
constexpr int kMaxIndex = 200;

// Slot 0 doubles as the "no such group" answer, so group 21 gives 0 although slot 21 exists for
// group 100.
int slot_of(int group) {
  if (group == 100) return 21;
  return group >= 1 && group <= 20 ? group : 0;
}

// Unfilled cells stay null, which is how a lookup recognises an absent key. If a key occurs twice,
// the later entry replaces the earlier one in both languages.
struct Index {
  const char* fr[kSlots][kMaxIndex] = {};
  const char* en[kSlots][kMaxIndex] = {};
  Index() {
    std::size_t n = 0;
    const MSG_TABLE* const* tables = msg_texts_tables(&n);
    for (std::size_t t = 0; t < n; t++) {
      for (std::size_t i = 0; i < tables[t]->count; i++) {
        const MSG_ENTRY& e = tables[t]->entries[i];
        int s = slot_of(e.group);
        // An entry outside the arrays stops the program at the first lookup, before anything is
        // written out of bounds.
        if (s == 0 || e.index < 0 || e.index >= kMaxIndex) std::abort();
        fr[s][e.index] = e.fr;
        en[s][e.index] = e.en;
      }
    }
  }
};

const Index& index() {
  static const Index idx;
  return idx;
}

// The text of a key in one table, or null when that table does not hold it.
const char* lookup(bool english, int group, int idx) {
  int s = slot_of(group);
  if (s == 0 || idx < 0 || idx >= kMaxIndex) return nullptr;
  const Index& t = index();
  return english ? t.en[s][idx] : t.fr[s][idx];
}

// A found text points into the table data, but a missing one points to msg_buffer and lasts only
// until that buffer is next written.
const char* in_table(bool english, int group, int idx) {
  const char* t = lookup(english, group, idx);
  if (t) return t;
  std::snprintf(msg_buffer, sizeof msg_buffer, "? %d %d ?", group, idx);
  return msg_buffer;
}

// An absent key still compares against its marker: the word "? 3 7 ?" equals key 3, 7 when no
// table holds it.
int equals_in(const char* word, bool english, int group, int idx) {
  const char* t = lookup(english, group, idx);
  if (t) return std::strcmp(word, t) == 0;
  char missing[64];
  std::snprintf(missing, sizeof missing, "? %d %d ?", group, idx);
  return std::strcmp(word, missing) == 0;
}

}  // namespace

void msg_lang_init() {
  // Without the variable the language keeps its present value; it is not set back to French.
  if (std::getenv("TMX_US")) msg_language = 2;
  void (*tell)(int) = msg_language_hook();
  if (tell && (msg_language == 1 || msg_language == 2)) tell(msg_language);
}

const char* msg_catalogue_fr(int group, int index) { return in_table(false, group, index); }

const char* msg_catalogue_en(int group, int index) { return in_table(true, group, index); }

const char* msg_text(int group, int index) { return in_table(msg_language == 2, group, index); }

int msg_keyword_is(const char* word, int group, int index) {
  if (!word) return 0;
  if (equals_in(word, true, group, index)) return 1;
  return equals_in(word, false, group, index);
}
