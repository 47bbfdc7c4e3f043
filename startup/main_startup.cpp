/*
 * Runs the settings' initialisation before the option words are read, so the options apply last.
 */
#include "startup/main_startup.h"

#include "base/main_settings.h"
#include "startup/opt.h"

void main_settings_startup(int argc, char** argv, char* config_name, int* env_index,
                           int* toolbar_flag) {
  main_settings_init();
  opt_parse_args(argc, argv, config_name, env_index, toolbar_flag);
}
