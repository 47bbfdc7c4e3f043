// Entry of korvel, the windowed program: the start-up of korvel-batch (the
// same options and configuration word), then the main window until it is
// closed, which ends the program with exit code 0.
//   korvel [--backend headless|x11] [--shot picture.png] [options] [configuration]
// The display is X11 when DISPLAY is set. With --shot the main window's
// picture is written as a PNG once start-up and the configuration are done
// (read back from the X server on X11), and the window is closed; the
// headless backend has no screen, so there it needs --shot.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/ui_progress.h"
#include "display/zb_image.h"
#include "startup/korvel_main.h"
#include "startup/opt.h"
#include "startup/simul_select.h"
#include "toolkit/platform/plat.h"
#include "toolkit/platform/x11/plat_x11.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"

namespace {

const char* g_shot = nullptr;
PlatBackend g_backend = PlatBackend::Headless;

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

// The picture of the main window, then the window closed: the program ends
// with code 0 from there, as when the user closes it.
void take_shot() {
  WINDOW* m = tk_win(ui_win_main);
  if (!m) return;
  PlatWin top = m->hwnd;
  while (win_event_step(ui_win_main, 1)) {
  }
  PlatSurface* s = plat_surface_new(1, 1);
  bool ok;
  if (g_backend == PlatBackend::X11) {
    // The server maps and exposes the window in its own time (three seconds
    // at most with a window manager), then it is read back.
    for (int i = 0, after = 0; i < 300 && after < 30; i++) {
      while (win_event_step(ui_win_main, 1)) {
      }
      if (plat_x11_shown(top)) after++;
      sleep_ms(10);
    }
    ok = plat_x11_grab(top, s);
  } else {
    const PlatSurface* f = plat_win_frame(top);
    ok = f != nullptr;
    if (ok) {
      plat_surface_resize(s, f->w, f->h);
      plat_blit(s, plat_surface_rect(s), 0, 0, f, plat_surface_rect(f));
    }
  }
  ok = ok && plat_png_write(s, g_shot);
  plat_surface_free(s);
  if (!ok) {
    std::fprintf(stderr, msg_own("ui.shot_failed"), g_shot);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // A picture asked for and not made is a failed run.
    win_cleanup();
    std::exit(1);
  }
  win_destroy(ui_win_main);
}

// Closing the main window ends the program from inside the toolkit, past
// the release that follows the loop: the machines, programs, elements and
// stocks are released on the way out all the same, so that every file the
// kernel writes is closed whole and nothing is left behind.
void release_on_exit() {
  simul_release();
  zb_image_free(&zb_image_ecran);
}

}  // namespace

int main(int argc, char** argv) {
  opt_language_of_words(argc, argv);
  const char* display = std::getenv("DISPLAY");
  g_backend = display && *display ? PlatBackend::X11 : PlatBackend::Headless;
  std::vector<char*> words{argv[0]};
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--help")) {
      std::fputs(msg_own("ui.usage"), stdout);
      return 0;
    } else if (!std::strcmp(argv[i], "--backend") && i + 1 < argc &&
               (!std::strcmp(argv[i + 1], "x11") || !std::strcmp(argv[i + 1], "headless"))) {
      g_backend = !std::strcmp(argv[++i], "x11") ? PlatBackend::X11 : PlatBackend::Headless;
    } else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) {
      g_shot = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fputs(msg_own("ui.usage"), stderr);
      return 2;
    } else {
      words.push_back(argv[i]);
    }
  }
  if (g_backend == PlatBackend::Headless && !g_shot) {
    std::fputs(msg_own("ui.no_display"), stderr);
    std::fputc('\n', stderr);
    return 2;
  }
  PlatConfig cfg;
  cfg.backend = g_backend;
  plat_x11_install();
  if (!plat_init(cfg)) {
    std::fputs(msg_own("ui.display_not_opened"), stderr);
    std::fputc('\n', stderr);
    return 1;
  }
  ui_progress_install_signal();
  std::atexit(release_on_exit);
  ui_main_windowed(1);
  if (g_shot) ui_main_before_loop(take_shot);
  words.push_back(nullptr);
  int code = korvel_main(static_cast<int>(words.size()) - 1, words.data());
  tk_shutdown();
  plat_shutdown();
  return code;
}
