#include "base/msg_own.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "base/msg.h"

namespace {

// Keys are "subsystem.what". Texts are printf formats where a value follows;
// both languages take the same conversions in the same order.
const MSG_OWN kTable[] = {
    // kernel and base
    {"kernel.function_pending", "ERREUR cette fonction n'est pas encore disponible : %s",
     "ERROR this function is not available yet : %s"},

    // geometry: solids, slots, models, STL
    {"geometry.no_workpiece", "ERREUR aucun element brut ne peut etre defini : %s",
     "ERROR no workpiece element can be defined : %s"},

    // geometry: tools and holders
    {"geometry.tool_invalid", "ERREUR outil sans geometrie (cos A = 0) : %d A = %.3f",
     "ERROR tool without geometry (cos A = 0) : %d A = %.3f"},
    {"geometry.tool_change_failed", "ERREUR changement d outil impossible : %d",
     "ERROR tool change failed : %d"},

    // kernel: kinematics and arcs

    // kernel: motion and machine words
    {"kernel.circle_pending",
     "ERREUR cercle en attente de ses points : les GOTO qui suivent sont pris comme points du cercle",
     "ERROR circle waiting for its points: the following GOTO are taken as circle points"},
    {"kernel.copy_count", "ERREUR le nombre de copies doit etre au moins 1 : %ld",
     "ERROR the copy count must be at least 1 : %ld"},

    // kernel: CL files

    // kernel: ISO tapes

    // kernel: collisions, replay, machine definition writer

    // display and stock

    // toolkit and platform

    // user interface
};

const std::unordered_map<std::string_view, const MSG_OWN*>& index() {
  static const std::unordered_map<std::string_view, const MSG_OWN*> map = [] {
    std::unordered_map<std::string_view, const MSG_OWN*> m;
    for (const MSG_OWN& e : kTable) m.emplace(e.key, &e);
    return m;
  }();
  return map;
}

const char* lookup(const char* key, bool english) {
  static char missing[160];
  auto it = index().find(key ? key : "");
  if (it != index().end()) return english ? it->second->en : it->second->fr;
  std::snprintf(missing, sizeof missing, "? %.150s ?", key ? key : "");
  return missing;
}

}  // namespace

const char* msg_own(const char* key) { return lookup(key, msg_language == 2); }
const char* msg_own_fr(const char* key) { return lookup(key, false); }
const char* msg_own_en(const char* key) { return lookup(key, true); }

const MSG_OWN* msg_own_table(int* count) {
  if (count) *count = static_cast<int>(sizeof kTable / sizeof kTable[0]);
  return kTable;
}
