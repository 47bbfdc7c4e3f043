// The variable records of the recorded program: assignments that stepping
// and replay apply again, and the file variables of every table.
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"

void trec_variable(int var_index, int element, float value) {
  if (var_index < 0) return;
  float v[3] = {(float)var_index, (float)element, value};
  putrec(TREC_VARIABLE, 0, v);
}

void trec_variable_nom(const char* name, int element, float value) {
  int i = var_find(name, nullptr, nullptr);
  if (i >= 0) trec_variable(i, element, value);
}

void trajet_variables_fichier(VARTABLE* t) {
  var_new_string(t, "FICHIER.nom", 80, nullptr);
  var_new_value(t, "FICHIER.format", nullptr, nullptr, 1);
  t->builtin_count = t->count;
}
