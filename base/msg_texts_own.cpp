// Messages of our own, for the faults the program mends; group 0 and the
// index of their MSG_OWN_ name.
#include <cstdio>

#include "base/msg.h"
#include "base/msg_texts.h"

namespace {
const MSG_ENTRY kEntries[] = {
    {0, MSG_OWN_CIRCLE_PENDING,
     "ERREUR cercle en attente de ses points : les GOTO qui suivent sont pris comme points du cercle",
     "ERROR circle waiting for its points: the following GOTO are taken as circle points"},
    {0, MSG_OWN_COPY_COUNT, "ERREUR le nombre de copies doit etre au moins 1",
     "ERROR the copy count must be at least 1"},
};
}  // namespace

const MSG_TABLE msg_texts_own = {kEntries, sizeof kEntries / sizeof kEntries[0]};

const char* msg_own(int index) {
  for (const MSG_ENTRY& e : kEntries)
    if (e.index == index) return msg_language == 2 ? e.en : e.fr;
  std::snprintf(msg_buffer, sizeof msg_buffer, "? own %d ?", index);
  return msg_buffer;
}
