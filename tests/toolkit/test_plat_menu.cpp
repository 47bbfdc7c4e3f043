// Menus: the bar's tracking with InitMenuPopup before each popup shows, the
// command after the choice, keys, cascades, popups at a point, and the
// screenshots of an open menu and of a message box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/plat_test.h"

namespace {

// Opens the menus of a form with injected clicks and keys, and checks what is announced, what is
// chosen and what is left open. The form's messages go through menu_then, which notes each
// InitMenuPopup in Seen with the number of popups open at that moment and rebuilds the end of the
// File menu. A menu or message box runs its own loop until it closes, so whatever must happen
// meanwhile is queued as steps before that loop starts. The picture tests compare a screenshot
// with a stored PNG.
struct Seen {
  std::vector<PlatMenu> inits;
  std::vector<int> popups_at_init;
  PlatMenu file = 0;
  int rebuilt = 0;
};
// Lets menu_then, a plain function, reach the record of the running test. It owns nothing and has
// to be set before the form can receive a menu message, which is why SetUp sets it first.
Seen* seen;

intptr_t menu_then(const PlatMsg& m, PlatLog*) {
  if (m.kind == PlatMsgKind::InitMenuPopup) {
    seen->inits.push_back(m.menu);
    // Null and 0 ask for the number alone.
    seen->popups_at_init.push_back(plat_menu_open_popups(nullptr, 0));
    if (m.menu == seen->file) {
      // Built anew at each opening, as the program's menus are.
      while (plat_menu_count(m.menu) > 4) plat_menu_remove(m.menu, plat_menu_count(m.menu) - 1);
      // The four fixed entries stay and a fifth is put back, so File has five rows each time it
      // shows. The first opening leaves Built unchecked; later ones check it, as rebuilt is then
      // above 0.
      plat_menu_append(m.menu, PlatMenuKind::String, 103, "&Built", 0, seen->rebuilt++ ? (uint32_t)PLAT_MENU_CHECK : 0u);
    }
    return 0;
  }
  return plat_default(m);
}

class PlatMenuTest : public PlatTest {
 protected:
  PlatLog flog;
  Seen s;
  PlatWin form = 0;
  PlatMenu bar = 0, file = 0, recent = 0;
  void SetUp() override {
    PlatTest::SetUp();
    seen = &s;
    // Created hidden and shown once its menu and procedure are in place, so it first appears with
    // its bar.
    form = plat_win_create(PlatKind::TopLevel, 0, {20, 20, 300, 200}, 0, 0, "Main");
    bar = plat_menu_create(true);
    file = plat_menu_create(false);
    recent = plat_menu_create(false);
    plat_menu_append(recent, PlatMenuKind::String, 201, "a.apt", 0, 0);
    plat_menu_append(file, PlatMenuKind::String, 101, "&Open", 0, 0);
    plat_menu_append(file, PlatMenuKind::Separator, 0, nullptr, 0, 0);
    plat_menu_append(file, PlatMenuKind::Sub, 0, "&Recent", recent, 0);
    plat_menu_append(file, PlatMenuKind::String, 102, "&Quit", 0, PLAT_MENU_GREY);
    plat_menu_append(bar, PlatMenuKind::Sub, 0, "&File", file, 0);
    plat_menu_append(bar, PlatMenuKind::String, 150, "&Zoom", 0, 0);
    // menu_then rebuilds the menu named here and leaves the others as they are.
    s.file = file;
    plat_win_set_menu(form, bar);
    plat_win_set_proc(form, plat_log_proc, &flog);
    flog.then = menu_then;
    plat_win_show(form, true);
    plat_pump();
    flog.msgs.clear();
  }
  std::vector<int> commands() {
    std::vector<int> out;
    for (const PlatMsg& m : flog.of(PlatMsgKind::Command)) {
      // A menu command names no control, which sets it apart from one sent by a button.
      EXPECT_EQ(m.ctl, 0u);
      out.push_back(m.a);
    }
    flog.msgs.clear();
    return out;
  }
};

TEST_F(PlatMenuTest, TheBarTakesNoClientAreaAndGivesEntryRectangles) {
  int cw, ch;
  plat_win_client_size(form, &cw, &ch);
  // The bar's height is taken from the window's 200 pixels, and the client area starts below it.
  EXPECT_EQ(ch, 200 - plat_metric(PlatMetric::MenuBarH));
  PlatRect f = plat_menu_item_rect(form, 0), z = plat_menu_item_rect(form, 1);
  // Entry rectangles are in screen coordinates: the form is at y 20 and the entries start one
  // pixel further down.
  EXPECT_EQ(f.y, 21);
  EXPECT_EQ(z.x, f.x + f.w);
  // The bar has two entries, so index 2 gives an empty rectangle.
  EXPECT_EQ(plat_menu_item_rect(form, 2).w, 0);
  EXPECT_EQ(plat_to_screen(form, {0, 0}).y, 20 + plat_metric(PlatMetric::MenuBarH));
}

TEST_F(PlatMenuTest, InitMenuPopupComesBeforeThePopupAndTheChoiceAfterItCloses) {
  // Built does not exist until InitMenuPopup adds it, so the name has to be looked up while the
  // menu is open, not when the steps are queued.
  plat_test_menu(form, {"File", "Built"});
  plat_pump();
  EXPECT_EQ(commands(), std::vector<int>{103});
  ASSERT_EQ(s.inits.size(), 1u);
  EXPECT_EQ(s.inits[0], file);
  EXPECT_EQ(s.popups_at_init[0], 0) << "nothing shown yet when the entries are built";
  EXPECT_FALSE(plat_menu_tracking());
  EXPECT_EQ(plat_menu_open_popups(nullptr, 0), 0);
  EXPECT_EQ(plat_test_steps_left(), 0);
  // A string entry on the bar posts at once; a cascade asks for its own init.
  plat_test_click_screen(plat_menu_item_rect(form, 1));
  plat_pump();
  EXPECT_EQ(commands(), std::vector<int>{150});
  plat_test_menu(form, {"File", "Recent", "a.apt"});
  plat_pump();
  EXPECT_EQ(commands(), std::vector<int>{201});
  // One from the first opening of File, then File again and Recent. Zoom opens nothing and adds
  // none.
  ASSERT_EQ(s.inits.size(), 3u);
  EXPECT_EQ(s.inits[2], recent);
  // File is already showing when its cascade asks to be filled.
  EXPECT_EQ(s.popups_at_init[2], 1);
}

TEST_F(PlatMenuTest, GreyEntriesDoNothingAndKeysOrEscapeEndTheMenu) {
  plat_test_menu(form, {"File", "Quit"});
  // Choosing the grey entry leaves the menu open, so Escape is needed for the pump to return.
  plat_test_step("", [] { plat_test_key(27, 27); });
  plat_pump();
  EXPECT_EQ(commands(), std::vector<int>{});
  EXPECT_FALSE(plat_menu_tracking());
  // Down skips the separator: Open, Recent, Quit (grey), Built.
  plat_test_click_screen(plat_menu_item_rect(form, 0));
  // The grey entry still takes the light and counts as a stop, so four presses are needed to reach
  // Built.
  for (int k = 0; k < 4; k++) plat_test_step("", [] { plat_test_key(40); });
  plat_test_step("", [] { plat_test_key(13, 13); });
  plat_pump();
  EXPECT_EQ(commands(), std::vector<int>{103});
  // A press outside every menu closes it.
  plat_test_click_screen(plat_menu_item_rect(form, 0));
  // The form ends at 320, 220 on the screen, so this point is outside it and its menus.
  plat_test_step("", [] { plat_test_click_screen({900, 900, 2, 2}); });
  plat_pump();
  EXPECT_EQ(commands(), std::vector<int>{});
  EXPECT_FALSE(plat_menu_tracking());
}

TEST_F(PlatMenuTest, AltReleasedWhileItsMenuIsOpenIsNotHeldAfterIt) {
  PlatWin combo = plat_win_create(PlatKind::ComboList, form, {10, 10, 150, 22}, 0, 9, "");
  for (const char* t : {"a", "b", "c"}) plat_combo_add(combo, t);
  plat_combo_set_sel(combo, 0);
  plat_win_show(combo, true);
  plat_win_focus(combo);
  plat_pump();
  // Alt+F opens File; Alt comes up only once the menu is open.
  plat_input_key(18, true, 0);
  plat_input_key(70, true, 'f');
  // Queued as a step, the release arrives while the menu's loop is taking the input, not the
  // form's.
  plat_test_step("", [] { plat_input_key(18, false, 0); });
  plat_test_step("", [] { plat_test_key(27, 27); });
  plat_pump();
  ASSERT_FALSE(plat_menu_tracking());
  EXPECT_EQ(plat_test_steps_left(), 0);
  // With Alt still taken as held, this Down would drop the list; without it, the choice moves from
  // 0 to 1.
  plat_test_key(40);
  plat_pump();
  EXPECT_FALSE(plat_combo_dropped(combo)) << "Down read as Alt+Down";
  EXPECT_EQ(plat_combo_get_sel(combo), 1);
}

TEST_F(PlatMenuTest, APopupTrackedAtAPointPostsItsChoiceAndTheOwnerMayGo) {
  PlatMenu pop = plat_menu_create(false);
  plat_menu_append(pop, PlatMenuKind::String, 1, "Copy", 0, 0);
  plat_menu_append(pop, PlatMenuKind::String, 2, "Paste", 0, 0);
  plat_test_step("", [] {
    PlatWin p;
    ASSERT_EQ(plat_menu_open_popups(&p, 1), 1);
    PlatRect r = plat_win_rect_screen(p);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 120);
    // Row 1 is Paste, whose command is 2.
    plat_test_click_screen(plat_menu_popup_item_rect(p, 1));
  });
  plat_menu_track(pop, {100, 120}, form);
  // The choice is posted, not sent, so it reaches the form with this pump after plat_menu_track
  // has returned.
  plat_pump();
  EXPECT_EQ(commands(), std::vector<int>{2});
  // Destroys the owner from inside the menu's loop; plat_menu_track must still return and leave no
  // popup behind.
  plat_test_step("", [this] { plat_win_destroy(form); });
  plat_menu_track(pop, {100, 120}, form);
  EXPECT_FALSE(plat_menu_tracking());
  EXPECT_EQ(plat_menu_open_popups(nullptr, 0), 0);
  plat_menu_destroy(pop);
  EXPECT_FALSE(plat_menu_valid(pop));
  // Appending to a destroyed menu is ignored, and its count is -1, not 0.
  plat_menu_append(pop, PlatMenuKind::String, 3, "x", 0, 0);
  EXPECT_EQ(plat_menu_count(pop), -1);
}

TEST_F(PlatMenuTest, AnOpenMenuLooksAsItsGolden) {
  if (!plat_font_ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
  // Leaves 20 pixels around the form, which is 300 x 200 at 20, 20.
  PlatSurface* shot = plat_surface_new(340, 240);
  plat_test_click_screen(plat_menu_item_rect(form, 0));
  plat_test_step("", [] { plat_test_key(40); });
  plat_test_step("", [shot] {
    PlatSurface* screen = plat_surface_new(1, 1);
    plat_test_screen(screen);
    // Copies just the top left part of the screen, as large as shot.
    plat_blit(shot, plat_surface_rect(shot), 0, 0, screen, plat_surface_rect(shot));
    plat_surface_free(screen);
    // Without this Escape the menu would stay open and the pump below would not return.
    plat_test_key(27, 27);
  });
  plat_pump();
  EXPECT_TRUE(plat_golden(shot, "menu_open"));
  plat_surface_free(shot);
}

TEST_F(PlatMenuTest, AMessageBoxLooksAsItsGoldenAndReturnClosesIt) {
  if (!plat_font_ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
  PlatSurface* shot = plat_surface_new(1, 1);
  // plat_message_box returns once the box is closed, so the picture and the Return that closes it
  // come from a step queued before the call.
  plat_test_step("Information", [shot] {
    PlatWin box = plat_active();
    const PlatSurface* f = plat_win_frame(box);
    // The size of the box is known only now, so shot starts at 1 x 1 and grows to fit.
    plat_surface_resize(shot, f->w, f->h);
    plat_blit(shot, plat_surface_rect(shot), 0, 0, f, plat_surface_rect(f));
    plat_test_key(13, 13);
  });
  plat_message_box("Information", "The tape was written.\nC:\\temp\\demo.nc");
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(plat_win_children(0, nullptr, 0), 1) << "the box is gone, the form stays";
  EXPECT_TRUE(plat_golden(shot, "message_box"));
  plat_surface_free(shot);
}

}  // namespace

namespace {

TEST(PlatGolden, AMismatchFailsAndLeavesActualExpectedAndDifferenceImages) {
  std::string golden = std::string(KORVEL_FIXTURES) + "/platform/message_box.png";
  PlatSurface* s = plat_png_read(golden.c_str());
  ASSERT_NE(s, nullptr);
  // Changes one pixel by the lowest bit of each channel, so a comparison with any tolerance would
  // miss it.
  s->px[5] ^= 0x010101;
  std::string out = std::string(KORVEL_BUILD_DIR) + "/golden-message_box";
  // Removes the images of earlier runs, so those read below were written by this one.
  for (const char* k : {"-actual.png", "-expected.png", "-diff.png"}) std::remove((out + k).c_str());
  // Leaves before plat_golden is called, so the altered picture is not handed over while goldens
  // are being updated.
  if (const char* upd = std::getenv("KORVEL_UPDATE_GOLDEN"); upd && *upd == '1') GTEST_SKIP() << "updating goldens";
  auto r = plat_golden(s, "message_box");
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("1 pixels differ"), std::string::npos) << r.message();
  PlatSurface* d = plat_png_read((out + "-diff.png").c_str());
  ASSERT_NE(d, nullptr);
  // The difference image marks a differing pixel red and an equal one white.
  EXPECT_EQ(d->px[5], 0xFF0000u);
  EXPECT_EQ(d->px[6], 0xFFFFFFu);
  PlatSurface* e = plat_png_read((out + "-expected.png").c_str());
  PlatSurface* a = plat_png_read((out + "-actual.png").c_str());
  ASSERT_TRUE(e && a);
  // The actual image keeps the changed pixel; the expected one still has the golden's.
  EXPECT_EQ(a->px[5], s->px[5]);
  EXPECT_NE(e->px[5], s->px[5]);
  for (PlatSurface* p : {s, d, e, a}) plat_surface_free(p);
}

}  // namespace
