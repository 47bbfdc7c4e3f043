// putfile tries the text it gave last before searching the store: every
// answer must be the search's, whatever happened to the store in between.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/kernel/test_trajet_env.h"

namespace {

using PutrecFiles = TrajetEnv;

// The plain rule: the first text of that kind and name, else a new one at
// the end (a text without a name is always new).
struct Model {
  std::vector<std::pair<int, std::string>> files;
  int put(int kind, const char* name) {
    if (name)
      for (size_t i = 0; i < files.size(); i++)
        if (files[i].first == kind && files[i].second == name) return (int)i;
    files.push_back({kind, name ? name : std::string("\x01")});
    return (int)files.size() - 1;
  }
};

struct Step {
  int channel;        // the channel whose store records (0 or 1); -1 empties its store
  int kind;
  const char* name;   // null: a text without a name
};

void check_store(TRAJET* t, const Model& model) {
  ASSERT_EQ(t->files.size(), model.files.size());
  for (size_t i = 0; i < model.files.size(); i++) {
    EXPECT_EQ((int)t->files[i]->kind, model.files[i].first) << i;
    if (t->files[i]->name) {
      EXPECT_EQ(std::string(t->files[i]->name), model.files[i].second) << i;
    }
  }
}

TEST_F(PutrecFiles, TheTextGivenLastIsTheOneTheSearchFinds) {
  // Two channels with their stores, the same names in a different order in
  // each; the same name in two directories; the same path as another kind;
  // texts without names between; a store emptied and filled again.
  mach_prog_select(1);
  mach_prog_start(m, m->progs[1].get(), 0);
  TRAJET* t1 = &m->progs[1]->trajet;
  trajet_init(t1);
  trajet_activer(t1);
  mach_prog_select(0);
  const std::vector<Step> steps = {
      {0, 2, "part.apt"},    {0, 3, "M\\GOTO"},   {0, 3, "M\\GOTO"},     {0, 3, "M\\FEDRAT"},
      {0, 3, "M\\GOTO"},     {0, 3, "N\\GOTO"},   {0, 3, "N\\GOTO"},     {0, 3, "M\\GOTO"},
      {0, 5, "M\\GOTO"},     {0, 5, "M\\GOTO"},   {0, 3, "M\\GOTO"},     {0, 1, nullptr},
      {0, 1, nullptr},       {0, 3, "M\\GOTO"},   {1, 3, "M\\FEDRAT"},   {1, 3, "M\\GOTO"},
      {0, 3, "M\\GOTO"},     {1, 3, "M\\GOTO"},   {1, 3, "M\\FEDRAT"},   {0, 3, "M\\FEDRAT"},
      {1, 3, "M\\GOTOX"},    {1, 3, "M\\GOT"},    {1, 3, "M\\GOTO"},     {-1, 0, nullptr},
      {0, 3, "N\\GOTO"},     {0, 3, "M\\GOTO"},   {0, 3, "N\\GOTO"},     {0, 3, "M\\GOTO"},
      {0, 2, "part.apt"},    {0, 3, "M\\GOTO"},   {1, 3, "M\\GOTO"},     {1, 2, "part.apt"},
  };
  Model model[2];
  for (size_t k = 0; k < steps.size(); k++) {
    const Step& s = steps[k];
    SCOPED_TRACE(k);
    if (s.channel < 0) {
      mach_prog_select(0);
      trajet_liberer(t);
      trajet_init(t);
      trajet_activer(t);
      model[0] = Model{};
      continue;
    }
    mach_prog_select(s.channel);
    TRAJET* cur = s.channel == 0 ? t : t1;
    ASSERT_EQ(mach_trajet_current(), cur);
    int want = model[s.channel].put(s.kind, s.name);
    EXPECT_EQ(putfile(s.kind, s.name), want);
    EXPECT_EQ(cur->current_file, want);
    check_store(cur, model[s.channel]);
  }
  mach_prog_select(0);
}

}  // namespace
