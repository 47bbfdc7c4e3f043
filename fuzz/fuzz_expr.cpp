// The expression evaluator and the assignment: each input line is an
// assignment "target=expression" when it holds "=", else an expression
// evaluated as a number, a text and a condition.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/expr/expr_eval.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  fuzz_machine(fuzz_fixture_copy("grammar") + "/", "");
  std::string all(reinterpret_cast<const char*>(in.data), in.size);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    size_t eq = line.find('=');
    if (eq != std::string::npos) {
      ACTION* a = action_stack(0);
      std::snprintf(a->text, sizeof a->text, "%s", line.substr(0, eq).c_str());
      std::snprintf(a->args, sizeof a->args, "%s", line.substr(eq + 1).c_str());
      expr_assign(a, 0);
    } else {
      expr_eval(line.c_str());
      expr_condition(line.c_str());
      std::free(expr_string(line.c_str()));
    }
  }
}

}  // namespace

int fuzz_target_expr(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, fuzz_machine_release);
  return 0;
}
