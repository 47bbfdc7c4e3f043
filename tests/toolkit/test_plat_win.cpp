// The window tree and the message queue of the platform: where input goes,
// handles, focus and keys, timers, paints, quit and the headless script.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/plat_test.h"
#include "toolkit/platform/plat_backend.h"
#include "toolkit/platform/plat_internal.h"

namespace {

// Most tests here follow one path: make() builds a form with two children, scripted input or
// direct calls drive them, plat_pump() dispatches what is queued, and each window's procedure
// writes its messages to its own PlatLog, which the test then reads. A log's `then` hook lets a
// test act from inside a dispatch.
class PlatWinTest : public PlatTest {
 protected:
  PlatLog flog, alog, blog;
  PlatWin form = 0, a = 0, b = 0;
  // Child rectangles count from the form's client area, so with the form at (100,50) a starts at
  // screen (110,60) and b at (250,60). The pump and the clearing at the end take away the messages
  // of the creation, so a test counts only what it causes itself.
  void make() {
    form = plat_win_create(PlatKind::TopLevel, 0, {100, 50, 400, 300}, PLAT_VISIBLE, 0, "Form");
    a = plat_win_create(PlatKind::Child, form, {10, 10, 100, 80}, PLAT_VISIBLE, 0, "");
    b = plat_win_create(PlatKind::Child, form, {150, 10, 120, 100}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 0, "");
    plat_win_set_proc(form, plat_log_proc, &flog);
    plat_win_set_proc(a, plat_log_proc, &alog);
    plat_win_set_proc(b, plat_log_proc, &blog);
    plat_pump();
    flog.msgs.clear(), alog.msgs.clear(), blog.msgs.clear();
  }
  // Takes screen coordinates. The move, the press and the release are all queued before the one
  // pump, so the release is still waiting while the press is dispatched.
  void press(int sx, int sy, int button = 1) {
    plat_test_mouse_move(sx, sy);
    plat_test_mouse_button(button, true);
    plat_test_mouse_button(button, false);
    plat_pump();
  }
};

// A program that never installed the X11 backend (korvel-batch links none)
// refuses a configuration that asks for it, and still opens the headless one.
TEST(PlatInit, X11WithoutItsBackendIsRefusedWithAMessage) {
  // The backend pointer outlives a single test, so it is cleared here in case something in the
  // same process installed one.
  plat_backend_x11_set(nullptr);
  PlatConfig cfg;
  cfg.backend = PlatBackend::X11;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat_init(cfg));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("X11"), std::string::npos) << err;
  EXPECT_FALSE(plat_is_up());
  // The same configuration is used again with only the backend changed: a refused plat_init must
  // leave nothing half open that would block the next one.
  cfg.backend = PlatBackend::Headless;
  EXPECT_TRUE(plat_init(cfg));
  EXPECT_TRUE(plat_is_up());
  plat_shutdown();
}

TEST_F(PlatWinTest, PressesReachTheWindowUnderThePointerWithClientCoordinatesAndHits) {
  make();
  // Each case gives a screen point, the one log that should hear it, and the expected message, hit
  // and client coordinates. The sunken edge of b is 2 pixels wide, so its client area starts at
  // (252,62): the point (251,90) is on the border and arrives as (-1,28), while (252,62) is
  // exactly (0,0).
  struct Case {
    int sx, sy;
    PlatLog* log;
    PlatMsgKind down;
    PlatHit hit;
    int x, y;
  } cases[] = {
      {100 + 10 + 5, 50 + 10 + 7, &alog, PlatMsgKind::ButtonDown, PlatHit::Client, 5, 7},
      {100 + 150 + 1, 50 + 10 + 30, &blog, PlatMsgKind::NcButtonDown, PlatHit::Border, -1, 28},
      {100 + 150 + 2, 50 + 10 + 2, &blog, PlatMsgKind::ButtonDown, PlatHit::Client, 0, 0},
      {100 + 300, 50 + 200, &flog, PlatMsgKind::ButtonDown, PlatHit::Client, 300, 200},
  };
  for (const Case& c : cases) {
    flog.msgs.clear(), alog.msgs.clear(), blog.msgs.clear();
    press(c.sx, c.sy);
    auto cur = c.log->of(PlatMsgKind::SetCursor);
    ASSERT_FALSE(cur.empty()) << c.sx << "," << c.sy;
    EXPECT_EQ(cur[0].a, static_cast<int>(c.hit));
    auto downs = c.log->of(c.down);
    ASSERT_EQ(downs.size(), 1u) << c.sx << "," << c.sy;
    EXPECT_EQ(downs[0].a, 1);
    EXPECT_EQ(downs[0].x, c.x);
    EXPECT_EQ(downs[0].y, c.y);
    // The sum over the three logs equals the expected log's own size only if the other two stayed
    // empty.
    EXPECT_EQ(flog.msgs.size() + alog.msgs.size() + blog.msgs.size(), c.log->msgs.size())
        << "only one window hears the press";
  }
  PlatHit hit;
  // One pixel inside b's left edge is still border. The point (5,5) below lies outside the form,
  // which starts at (100,50), so no window is found and the result is 0.
  EXPECT_EQ(plat_hit_test({100 + 151, 50 + 12}, &hit), b);
  EXPECT_EQ(hit, PlatHit::Border);
  EXPECT_EQ(plat_hit_test({5, 5}, &hit), 0u);
}

TEST_F(PlatWinTest, APressGrabsThePointerUntilTheRelease) {
  make();
  plat_test_mouse_move(100 + 20, 50 + 20);
  plat_test_mouse_button(3, true);
  plat_test_mouse_move(100 + 300, 50 + 250);  // over the form now
  plat_test_mouse_button(3, false);
  plat_pump();
  auto moves = alog.of(PlatMsgKind::MouseMove);
  ASSERT_FALSE(moves.empty());
  // The pointer is at screen (400,300), far outside a, but the grab keeps a's coordinates: 400 -
  // 110 = 290 and 300 - 60 = 240.
  EXPECT_EQ(moves.back().x, 290);
  EXPECT_EQ(moves.back().y, 240);
  auto ups = alog.of(PlatMsgKind::ButtonUp);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].a, 3);
  EXPECT_TRUE(flog.of(PlatMsgKind::ButtonDown).empty());
  EXPECT_TRUE(flog.of(PlatMsgKind::ButtonUp).empty());
}

TEST_F(PlatWinTest, AWindowDestroyedInItsOwnDispatchIsHarmless) {
  make();
  // The hook destroys the window whose message is being dispatched and goes on using its handle.
  // Each call on the dead handle, and the plat_default at the end, has to cope with a window that
  // no longer exists.
  alog.then = [](const PlatMsg& m, PlatLog*) -> intptr_t {
    if (m.kind == PlatMsgKind::ButtonDown) {
      plat_win_destroy(m.win);
      plat_win_destroy(m.win);  // a second time as well
      plat_win_set_text(m.win, "gone");
      plat_win_move(m.win, {0, 0, 5, 5}, true);
      EXPECT_EQ(plat_win_surface(m.win), nullptr);
    }
    return plat_default(m);
  };
  press(100 + 20, 50 + 20);
  EXPECT_FALSE(plat_win_valid(a));
  auto destroys = alog.of(PlatMsgKind::Destroy);
  // The second plat_win_destroy finds no window, so it sends no second Destroy.
  EXPECT_EQ(destroys.size(), 1u);
  // The queued release and later input find no window and do nothing.
  press(100 + 20, 50 + 20);
  EXPECT_EQ(flog.of(PlatMsgKind::ButtonDown).size(), 1u) << "the form is under the pointer now";
  // A new window never takes the old handle.
  PlatWin c = plat_win_create(PlatKind::Child, form, {10, 10, 100, 80}, PLAT_VISIBLE, 0, "");
  // The new child has the same parent and rectangle as the old one, yet a stale copy of a must not
  // come to mean it.
  EXPECT_NE(c, a);
  EXPECT_FALSE(plat_win_valid(a));
  PlatMsg m = plat_msg_make(a, PlatMsgKind::Paint);
  EXPECT_EQ(plat_dispatch(m), 0);
}

TEST_F(PlatWinTest, DestroyTellsTheWindowThenItsChildren) {
  make();
  std::vector<PlatWin> order;
  // The recording lambda captures nothing, so it reaches the local vector through this static
  // pointer, which has to be set before the first Destroy arrives.
  static std::vector<PlatWin>* seen;
  seen = &order;
  auto rec = [](const PlatMsg& m, PlatLog*) -> intptr_t {
    // Other kinds still go to plat_default. This matters for Close, whose default handling is what
    // destroys the form.
    if (m.kind != PlatMsgKind::Destroy) return plat_default(m);
    seen->push_back(m.win);
    return 0;
  };
  flog.then = alog.then = blog.then = rec;
  plat_test_close(form);
  plat_pump();
  // Only the first place is fixed: the form hears Destroy before its children. The order between a
  // and b is left open.
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], form);
  EXPECT_FALSE(plat_win_valid(form));
  EXPECT_FALSE(plat_win_valid(a));
  EXPECT_FALSE(plat_win_valid(b));
  EXPECT_EQ(plat_win_children(0, nullptr, 0), 0);
}

TEST_F(PlatWinTest, KeysGoToTheFocusAndTranslateGivesTheCharacterNext) {
  make();
  plat_test_key(65, 'a');
  plat_pump();
  ASSERT_EQ(flog.of(PlatMsgKind::KeyDown).size(), 1u) << "without a focus the form takes keys";
  plat_win_focus(a);
  EXPECT_EQ(alog.of(PlatMsgKind::SetFocus).size(), 1u);
  flog.msgs.clear(), alog.msgs.clear();
  plat_test_key(66, 'b');
  plat_test_key(46, 127);  // Delete: no character
  plat_test_key(37);
  plat_pump();
  std::vector<PlatMsgKind> kinds;
  for (const PlatMsg& m : alog.msgs) kinds.push_back(m.kind);
  // Key 66 gives three messages, with Char between its KeyDown and its KeyUp; 46 and 37 give two
  // each, seven in all. So index 1 below is the character and index 3 the KeyDown of Delete.
  std::vector<PlatMsgKind> want = {PlatMsgKind::KeyDown, PlatMsgKind::Char,  PlatMsgKind::KeyUp, PlatMsgKind::KeyDown,
                                   PlatMsgKind::KeyUp,   PlatMsgKind::KeyDown, PlatMsgKind::KeyUp};
  EXPECT_EQ(kinds, want);
  EXPECT_EQ(alog.msgs[1].a, 'b');
  EXPECT_EQ(alog.msgs[3].a, 46);
  EXPECT_TRUE(flog.msgs.empty());
  plat_win_focus(b);
  EXPECT_EQ(alog.of(PlatMsgKind::KillFocus).size(), 1u);
  EXPECT_EQ(plat_focus(), b);
}

TEST_F(PlatWinTest, TimersRunOnTheVirtualClockAndQuitComesLast) {
  make();
  plat_timer_set(a, 1, 100);
  plat_pump();
  EXPECT_TRUE(alog.of(PlatMsgKind::Timer).empty());
  // Virtual time moves only by these calls: at 99 ms the 100 ms timer is still silent, and one
  // more millisecond makes it due.
  plat_test_advance_ms(99);
  plat_pump();
  EXPECT_TRUE(alog.of(PlatMsgKind::Timer).empty());
  plat_test_advance_ms(1);
  plat_pump();
  ASSERT_EQ(alog.of(PlatMsgKind::Timer).size(), 1u);
  EXPECT_EQ(alog.of(PlatMsgKind::Timer)[0].a, 1);
  plat_timer_kill(a, 1);
  // This is ten times the period, so a timer that survived the kill would show up in the count.
  plat_test_advance_ms(1000);
  plat_pump();
  EXPECT_EQ(alog.of(PlatMsgKind::Timer).size(), 1u);

  // Quit is posted first but comes out second: messages in the queue go ahead of it, and its code
  // 7 travels in `a`. Once it has been taken, a call that does not wait finds nothing more.
  plat_post_quit(7);
  plat_post(plat_msg_make(a, PlatMsgKind::Command, 5));
  PlatMsg m;
  ASSERT_TRUE(plat_next_msg(&m, false));
  EXPECT_EQ(m.kind, PlatMsgKind::Command);
  ASSERT_TRUE(plat_next_msg(&m, false));
  EXPECT_EQ(m.kind, PlatMsgKind::Quit);
  EXPECT_EQ(m.a, 7);
  EXPECT_FALSE(plat_next_msg(&m, false));
}

TEST_F(PlatWinTest, ShowPaintsAndTheDefaultEraseLeavesTheButtonFace) {
  // The default handling runs first and the red square is drawn after it; the other way round, the
  // erase would cover the square.
  flog.then = [](const PlatMsg& m, PlatLog*) -> intptr_t {
    plat_default(m);
    if (m.kind == PlatMsgKind::Paint) {
      PlatSurface* s = plat_win_surface(m.win);
      plat_fill_rect(s, plat_surface_rect(s), {0, 0, 10, 10}, 0xFF0000);
    }
    return 0;
  };
  // Created without PLAT_VISIBLE, so the log procedure is in place before the form is first shown
  // and the first Paint is counted.
  form = plat_win_create(PlatKind::TopLevel, 0, {0, 0, 50, 40}, 0, 0, "F");
  plat_win_set_proc(form, plat_log_proc, &flog);
  plat_win_show(form, true);
  plat_win_update(form);
  ASSERT_EQ(flog.of(PlatMsgKind::Paint).size(), 1u) << "update paints at once";
  plat_pump();
  EXPECT_EQ(flog.of(PlatMsgKind::Paint).size(), 1u) << "and only once";
  const PlatSurface* f = plat_win_frame(form);
  EXPECT_EQ(f->px[0], 0xFF0000u);
  // Pixel (20,20) lies outside the 10 by 10 red square, so it shows what the default erase left
  // there.
  EXPECT_EQ(f->px[20 * f->stride + 20], 0xC0C0C0u);
  plat_test_resize(form, 80, 60);
  plat_pump();
  auto sizes = flog.of(PlatMsgKind::Size);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().a, 80);
  EXPECT_EQ(sizes.back().b, 60);
  // One Paint came from the first show and one from the resize.
  EXPECT_EQ(flog.of(PlatMsgKind::Paint).size(), 2u);
}

// A form nothing draws on (a batch run's) holds no pixels; shown or drawn
// later, it is the button face at its size then, as if it had had them.
TEST_F(PlatWinTest, AFormsPixelsAreMadeWhenFirstDrawnOrShownAtItsSizeThen) {
  make();
  plat_win_move(form, {100, 50, 500, 320}, true);
  plat_win_move(a, {10, 10, 140, 90}, true);
  plat_pump();
  // Creating, moving and pumping have not allocated a surface for the form or for a; the
  // plat_win_frame call below is the first to need pixels.
  EXPECT_EQ(plat_w(form)->surface, nullptr);
  EXPECT_EQ(plat_w(a)->surface, nullptr);
  const PlatSurface* f = plat_win_frame(form);
  ASSERT_NE(f, nullptr);
  PlatRect cr = plat_client_rect(plat_w(form));
  ASSERT_GT(cr.h, 200);
  // Column 450 did not exist at the original width of 400, so this pixel proves that the frame was
  // made at the new size. For the child below, (135,85) likewise lies outside the old 100 by 80
  // but inside 140 by 90.
  EXPECT_EQ(f->px[static_cast<size_t>(cr.y + 200) * f->stride + cr.x + 450], 0xC0C0C0u) << "the form's face";
  EXPECT_EQ(f->px[static_cast<size_t>(cr.y + 10 + 85) * f->stride + cr.x + 10 + 135], 0xC0C0C0u)
      << "the child's face, at its new size";
  PlatSurface* s = plat_win_surface(b);
  ASSERT_NE(s, nullptr);
  PlatRect bc = plat_client_rect(plat_w(b));
  EXPECT_EQ(s->w, bc.w);
  EXPECT_EQ(s->h, bc.h);
  // The last pixel of the last row: the face must fill the surface right to its corner.
  EXPECT_EQ(s->px[static_cast<size_t>(s->h - 1) * s->stride + s->w - 1], 0xC0C0C0u);
  PlatSurface* fs = plat_win_surface(form);
  EXPECT_EQ(fs->w, cr.w);
  EXPECT_EQ(fs->h, cr.h);
}

TEST_F(PlatWinTest, BeepsAreCountedAndTheCursorIsRecorded) {
  make();
  plat_beep();
  plat_beep();
  EXPECT_EQ(plat_test_beeps(), 2);
  plat_cursor_set(PlatCursor::SizeWE);
  EXPECT_EQ(plat_test_cursor(), PlatCursor::SizeWE);
  // Over a window that leaves the cursor to the default: the arrow again.
  plat_test_mouse_move(100 + 20, 50 + 20);
  // Dispatching the move sends SetCursor to a, and the default handling replaces SizeWE with the
  // arrow.
  plat_pump();
  EXPECT_EQ(plat_test_cursor(), PlatCursor::Arrow);
  EXPECT_EQ(plat_metric(PlatMetric::ScreenW), 1280);
  EXPECT_EQ(plat_metric(PlatMetric::ScreenH), 1024);
  EXPECT_EQ(plat_metric(PlatMetric::CaptionH), 0);
  EXPECT_EQ(plat_metric(PlatMetric::MouseButtons), 3);
}

TEST_F(PlatWinTest, TopLevelsStackAndAlwaysOnTopStaysAbove) {
  PlatWin low = plat_win_create(PlatKind::TopLevel, 0, {0, 0, 200, 200}, PLAT_VISIBLE, 0, "low");
  PlatWin top = plat_win_create(PlatKind::TopLevel, 0, {50, 50, 200, 200}, PLAT_VISIBLE | PLAT_ALWAYS_ON_TOP, 0, "top");
  PlatWin mid = plat_win_create(PlatKind::TopLevel, 0, {100, 100, 200, 200}, PLAT_VISIBLE, 0, "mid");
  // The squares overlap along a diagonal. The point (120,120) lies in all three, so always-on-top
  // wins there although mid was created later; (260,260) lies only in mid.
  EXPECT_EQ(plat_hit_test({120, 120}, nullptr), top);
  EXPECT_EQ(plat_hit_test({260, 260}, nullptr), mid);
  plat_win_raise(low);
  // Raising low lifts it over mid but not over top, which also covers (60,60). Once top is hidden,
  // low is the one found at (120,120), where mid lies too.
  EXPECT_EQ(plat_hit_test({60, 60}, nullptr), top);
  EXPECT_EQ(plat_hit_test({10, 10}, nullptr), low);
  plat_win_show(top, false);
  EXPECT_EQ(plat_hit_test({120, 120}, nullptr), low);
}

TEST_F(PlatWinTest, AnOwnedFormStaysAboveItsOwnerWhenTheOwnerIsRaised) {
  PlatWin owner = plat_win_create(PlatKind::TopLevel, 0, {0, 0, 400, 400}, PLAT_VISIBLE, 0, "owner");
  PlatWin owned = plat_win_create(PlatKind::TopLevel, owner, {50, 50, 100, 100}, PLAT_VISIBLE, 0, "owned");
  PlatWin other = plat_win_create(PlatKind::TopLevel, 0, {300, 300, 200, 200}, PLAT_VISIBLE, 0, "other");
  // The point (320,320) lies in both owner and other, and (60,60) in both owner and owned, so
  // these two points show the stacking of each pair.
  EXPECT_EQ(plat_hit_test({320, 320}, nullptr), other);
  // A press in the owner raises it: the owned form comes up with it, the
  // other one goes below both.
  plat_test_click(owner, 10, 10);
  EXPECT_EQ(plat_hit_test({60, 60}, nullptr), owned);
  EXPECT_EQ(plat_hit_test({320, 320}, nullptr), owner);
  plat_win_raise(other);
  EXPECT_EQ(plat_hit_test({320, 320}, nullptr), other);
  EXPECT_EQ(plat_hit_test({60, 60}, nullptr), owned);
  plat_win_destroy(owner);
  EXPECT_FALSE(plat_win_valid(owned)) << "gone with its owner";
}

TEST_F(PlatWinTest, AWaitWithNoStepLeftFailsWithTheWaitingFormsName) {
  make();
  int ran = 0;
  // The step is tied to the title of the waiting form and runs when a blocking call finds the
  // queue empty. It posts a message, which lets that same call return.
  plat_test_step("Form", [&] { ran++; plat_post(plat_msg_make(a, PlatMsgKind::Command, 1)); });
  PlatMsg m;
  ASSERT_TRUE(plat_next_msg(&m, true));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(m.kind, PlatMsgKind::Command);
  try {
    plat_next_msg(&m, true);
    ADD_FAILURE() << "the wait should have stopped";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"Form\""), std::string::npos) << e.what();
  }
  // A step is left, but for another title than the waiting form's, so it cannot end the wait and
  // the call throws again.
  plat_test_step("Other", nullptr);
  EXPECT_THROW(plat_next_msg(&m, true), std::runtime_error);
}

TEST_F(PlatWinTest, ScrollBarArrowsAndThumbSendTheirCodes) {
  make();
  // The range is 1 to 50 with a page of 10 and the position at 1, so the highest position is 50 -
  // 10 + 1 = 41.
  plat_vscroll_set(b, true, 1, 50, 10, 1);
  plat_pump();
  int cw = 0, ch = 0;
  plat_win_client_size(b, &cw, &ch);
  // The 2 pixel edge on both sides takes 4 and the bar 16, which leaves 100 of the 120.
  EXPECT_EQ(cw, 120 - 4 - 16);
  PlatRect sb = plat_win_rect_screen(b);
  // The middle of the bar: 2 pixels of edge and half of its 16 pixels in from the right. For b
  // this is 250 + 120 - 10 = 360.
  int x = sb.x + sb.w - 2 - 8;
  press(x, sb.y + 2 + 4);          // up arrow
  press(x, sb.y + sb.h - 2 - 4);   // down arrow
  press(x, sb.y + sb.h - 2 - 20);  // below the thumb
  auto v = blog.of(PlatMsgKind::VScroll);
  ASSERT_EQ(v.size(), 3u);
  // The codes are 0 for a line up, 1 for a line down and 3 for a page down; the drag below gives 5
  // while the thumb moves and 4 when it is let go.
  EXPECT_EQ(v[0].a, 0);
  EXPECT_EQ(v[1].a, 1);
  EXPECT_EQ(v[2].a, 3);
  blog.msgs.clear();
  plat_test_mouse_move(x, sb.y + 2 + 16 + 2);  // on the thumb at the top
  plat_test_mouse_button(1, true);
  plat_pump();
  // This is y = 141, the last row above the lower arrow, which pulls the thumb to the end of its
  // track.
  plat_test_mouse_move(x, sb.y + sb.h - 2 - 16 - 1);
  plat_test_mouse_button(1, false);
  plat_pump();
  v = blog.of(PlatMsgKind::VScroll);
  ASSERT_GE(v.size(), 2u);
  // The number of moves reported during the drag is not fixed, so the check counts from the back:
  // the last tracking message, then the release.
  EXPECT_EQ(v[v.size() - 2].a, 5);
  EXPECT_EQ(v[v.size() - 2].b, 41) << "the last position with a page of 10";
  EXPECT_EQ(v.back().a, 4);
}

}  // namespace
