// The one way the program ends itself: shuts the toolkit down when it is up,
// flushes the standard streams and exits with the code (1 becomes 2 while a
// batch run is starting: its environment is at fault, base/run_report.h).
#pragma once

[[noreturn]] void sys_exit(int code);
// The toolkit registers its shutdown when it starts (null removes it); it is
// called on every exit through sys_exit.
void sys_exit_hook(void (*shutdown)());
