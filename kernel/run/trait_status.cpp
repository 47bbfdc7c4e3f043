// The STATUS run: the machine's STATUS macro fills the status panel.
#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/lang/vocab.h"
#include "base/ui_hooks.h"

void trait_status(CN* cn) {
  // A message shown during the run may repaint the panel, which would start
  // the run again inside itself.
  static bool running = false;
  if (running || !cn) return;
  running = true;
  trait_msg_register();
  int32_t line = 0;
  if (trait_ouvrir(TRAIT_KIND_MACRO, nullptr, gram_find_major_code(cn, MAJOR_STATUS), nullptr)) {
    int32_t level = trait_niveau();
    while (trait_niveau() >= level) {
      ACTION* a = action_read_next();
      if (trait_niveau() < level) break;
      int32_t code = action_major_code(a);
      // Inside a skipped loop body an IF is only passed over, as the
      // control-flow handler does.
      if (code == MAJOR_IF && !trait_loop_saut) {
        trait_if(a, &line);
      } else if (action_major_flags(a) & GRAM_F_CONTROL) {
        trait_controle(a);
      } else if (!trait_saut()) {
        if (code == MAJOR_OP_ASSIGN) {
          expr_assign(a, 0);
        } else if (code == MAJOR_PRINT) {
          ui_status_line(line++, a->text);
        } else if (code != 0) {
          msg_trace(msg_fmt_str(3, 25, a->major->name));
        }
      }
    }
  }
  running = false;
}
