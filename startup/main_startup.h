// The settings and options of the start-up.
#pragma once

// Steps 1 to 5: main_settings_init, then the options (opt_parse_args) with
// the command-line words argv[1] .. argv[argc - 1]. config_name has room for
// MAIN_PATH_SIZE characters.
void main_settings_startup(int argc, char** argv, char* config_name, int* env_index,
                           int* toolbar_flag);
