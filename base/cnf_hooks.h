// The configuration file's load and save as the menus reach them: the start-up
// floor owns the file and registers its functions here; with none registered
// there is no configuration file to offer (path empty, load and save -1).
#pragma once

struct CNF_HOOKS {
  int (*path)(char* buf);           // directory of the selected record and a backslash
  int (*load)(const char* path);    // 0 loaded
  int (*save)(const char* path);    // 0 written, 1 refused
};

void cnf_hook(const CNF_HOOKS* hooks);
// buf: 256 bytes.
int cnf_hooked_path(char* buf);
int cnf_hooked_load(const char* path);
int cnf_hooked_save(const char* path);
