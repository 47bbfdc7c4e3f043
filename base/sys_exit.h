// The one way the program ends itself: shuts the toolkit down when it is up,
// flushes the standard streams and exits with the code.
#pragma once

[[noreturn]] void sys_exit(int code);
