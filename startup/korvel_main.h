// The program's own entry: start-up, the event loop and the release at the
// end. The platform entry (app/) calls it with the command-line words.
#pragma once

// argv[1] .. argv[argc - 1] are the command-line words; argv[0] is not read.
// Returns once the main window is closed (at once when there is none): 0,
// or 2 when the configuration file named on the command line could not be
// opened (the load itself stays silent about it).
int korvel_main(int argc, char** argv);

// Run once a configuration named on the command line has been loaded
// (korvel-batch's collision replay of the programs it processed); null: none.
void korvel_main_after_config(void (*after)());
