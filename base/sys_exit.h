// The one way the program ends itself: shuts the toolkit down when it is up,
// flushes the standard streams and exits with the code.
#pragma once

[[noreturn]] void sys_exit(int code);
// The toolkit registers its shutdown when it starts (null removes it); it is
// called on every exit through sys_exit.
void sys_exit_hook(void (*shutdown)());
