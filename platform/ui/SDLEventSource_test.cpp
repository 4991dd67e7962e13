/*
 * Sends handmade events through SDL's own queue and checks what a view, a text field and the
 * application receive. The fixture's source has no window and is never scheduled, so its tests
 * push events and then call pumpEvents themselves, and mouse pixels count as points. Pad writes
 * down each delivery for the tests to compare. The last test has an offscreen window instead and
 * leaves the pumping to the scheduled poll.
 */
#include "platform/ui/SDLEventSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/sdl/SDLLibrary.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITouchRouter.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// Covers the whole window in the fixture, so touches land here unless another view lies on top.
// Each callback records one touch of its set, which is enough because the pad takes one at a time.
class Pad : public UIView {
 public:
  using UIView::UIView;
  void touchesBeganWithEvent(NSSet* touches, UIEvent*) override { note("began", touches); }
  void touchesMovedWithEvent(NSSet* touches, UIEvent*) override { note("moved", touches); }
  void touchesEndedWithEvent(NSSet* touches, UIEvent*) override { note("ended", touches); }
  void touchesCancelledWithEvent(NSSet* touches, UIEvent*) override { note("cancelled", touches); }
  struct Entry {
    std::string phase;
    CGPoint location, previous;
    NSUInteger taps;
    // Kept for comparing identity; the entry does not keep the touch alive.
    UITouch* touch;
  };
  std::vector<Entry> entries;

 private:
  void note(const char* phase, NSSet* touches) {
    auto* touch = dynamic_cast<UITouch*>(touches->anyObject().get());
    entries.push_back({phase, touch->locationInView(this), touch->previousLocationInView(this), touch->tapCount(), touch});
  }
};

class SDLEventSourceTest : public ::testing::Test {
 protected:
  const SDLLibrary* sdl = SDLLibrary::shared();
  void SetUp() override {
    ASSERT_TRUE(sdl);
    // The event queue is enough here; no video driver is started.
    ASSERT_EQ(sdl->SDL_Init(SDL_INIT_EVENTS), 0) << sdl->SDL_GetError();
    window->addSubview(pad);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so the library may be
    // missing.
    if (sdl) sdl->SDL_Quit();
  }

  // SDL answers 1 for a queued event, 0 for a filtered one and a negative number for an error.
  void push(SDL_Event event) { ASSERT_EQ(sdl->SDL_PushEvent(&event), 1) << sdl->SDL_GetError(); }
  // Here x and y are fractions of the window, while mouse() takes pixels.
  void finger(Uint32 type, float x, float y, SDL_FingerID id = 5) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    push(event);
  }
  void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    // Motion and button events are different members of SDL's union, so the type decides which one
    // is filled.
    if (type == SDL_MOUSEMOTION) {
      event.motion.which = which;
      event.motion.x = x, event.motion.y = y;
    } else {
      event.button.which = which;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.x = x, event.button.y = y;
    }
    push(event);
  }

  // Declared before the window, the pad and the source, so it is set up before them and destroyed
  // after them.
  UITestScope scope;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<Pad> pad = makeRef<Pad>(CGRectMake(0, 0, 320, 480));
  Ref<SDLEventSource> source = makeRef<SDLEventSource>(nullptr);
};

TEST_F(SDLEventSourceTest, AFingerAndItsMouseCopyAreOneTouchWithItsPreviousLocation) {
  finger(SDL_FINGERDOWN, 0.25f, 0.5f);
  // The copy names the finger's own place, 0.25 of 320 and 0.5 of 480, so only SDL_TOUCH_MOUSEID
  // tells the two apart.
  mouse(SDL_MOUSEBUTTONDOWN, 80, 240, SDL_TOUCH_MOUSEID);
  finger(SDL_FINGERMOTION, 0.5f, 0.5f);
  mouse(SDL_MOUSEMOTION, 160, 240, SDL_TOUCH_MOUSEID);
  finger(SDL_FINGERUP, 0.5f, 0.5f);
  mouse(SDL_MOUSEBUTTONUP, 160, 240, SDL_TOUCH_MOUSEID);
  source->pumpEvents();
  ASSERT_EQ(pad->entries.size(), 3u);
  EXPECT_EQ(pad->entries[0].phase, "began");
  EXPECT_EQ(pad->entries[0].location, CGPointMake(80, 240));
  EXPECT_EQ(pad->entries[1].phase, "moved");
  EXPECT_EQ(pad->entries[1].location, CGPointMake(160, 240));
  EXPECT_EQ(pad->entries[1].previous, CGPointMake(80, 240));
  EXPECT_EQ(pad->entries[2].phase, "ended");
  // One touch object serves from the press to the lift.
  EXPECT_EQ(pad->entries[0].touch, pad->entries[2].touch);
}

TEST_F(SDLEventSourceTest, TheMouseIsOneFingerWhilePressedAndTapsTwice) {
  mouse(SDL_MOUSEMOTION, 10, 10);  // not pressed: nothing
  mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  mouse(SDL_MOUSEBUTTONUP, 100, 100);
  source->pumpEvents();
  scope.runFor(0.2);
  // A pause of 0.2 seconds and a shift of 4 points still count as a double tap.
  mouse(SDL_MOUSEBUTTONDOWN, 104, 100);
  mouse(SDL_MOUSEMOTION, 106, 100);
  mouse(SDL_MOUSEBUTTONUP, 106, 100);
  source->pumpEvents();
  // Two entries for the first click and three for the second; the motion before the press left
  // none.
  ASSERT_EQ(pad->entries.size(), 5u);
  EXPECT_EQ(pad->entries[0].taps, 1u);
  EXPECT_EQ(pad->entries[2].phase, "began");
  EXPECT_EQ(pad->entries[2].taps, 2u);
  EXPECT_EQ(pad->entries[3].previous, CGPointMake(104, 100));
}

TEST_F(SDLEventSourceTest, LosingTheFocusCancelsTouches) {
  finger(SDL_FINGERDOWN, 0.5f, 0.5f, 1);
  finger(SDL_FINGERDOWN, 0.6f, 0.6f, 2);  // a second finger: the pad takes one at a time
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(focus);
  finger(SDL_FINGERUP, 0.5f, 0.5f, 1);
  source->pumpEvents();
  // Began and cancelled only: the lift queued after the focus loss finds its touch already over.
  ASSERT_EQ(pad->entries.size(), 2u);
  EXPECT_EQ(pad->entries[1].phase, "cancelled");
  EXPECT_FALSE(UIApplication::sharedApplication()->isActive());
}

TEST_F(SDLEventSourceTest, TypingCompositionAndEditingKeysReachTheFocusedField) {
  const auto field = makeRef<UITextField>(CGRectMake(10, 10, 200, 31));
  window->addSubview(field);
  // The field needs the focus first, or the typed text would have no receiver.
  ASSERT_TRUE(field->becomeFirstResponder());
  const auto key = [&](SDL_Keycode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    push(event);
  };
  const auto typed = [&](Uint32 type, const char* utf8) {
    SDL_Event event{};
    event.type = type;
    // The event starts zeroed and the copy stops one byte short, so the text stays terminated.
    std::strncpy(type == SDL_TEXTINPUT ? event.text.text : event.edit.text, utf8, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    push(event);
  };
  typed(SDL_TEXTEDITING, "ka");  // composed, not yet typed
  typed(SDL_TEXTINPUT, "か");
  typed(SDL_TEXTINPUT, "ab");
  key(SDLK_LEFT);
  key(SDLK_BACKSPACE);
  key(SDLK_HOME);
  key(SDLK_DELETE);
  key(SDLK_END);
  source->pumpEvents();
  // The typed か replaces the composed "ka" and "ab" follows. Left and Backspace remove the "a",
  // Home and Delete remove the か, and "b" remains.
  EXPECT_EQ(field->text()->utf8(), "b");
  key(SDLK_RETURN);
  source->pumpEvents();
  EXPECT_TRUE(field->isFirstResponder());  // no "ended on exit" actions
}

// A finger whose lift the window will never see is cancelled where it leaves; what follows of it
// reaches nobody.
TEST_F(SDLEventSourceTest, FingersLeavingTheWindowAreCancelled) {
  // `leave` takes the touch out of the window, and `after` queues what SDL might still send for
  // it. Both are handled in one pump.
  struct Case {
    const char* name;
    std::function<void()> leave, after;
  } cases[] = {
      {"a finger moving past the edge",
       [this] { finger(SDL_FINGERMOTION, 1.1f, 0.5f); },
       [this] { finger(SDL_FINGERUP, 1.1f, 0.5f); }},
      {"the pressed mouse leaving the window",
       [this] {
         SDL_Event leave{};
         leave.type = SDL_WINDOWEVENT;
         leave.window.event = SDL_WINDOWEVENT_LEAVE;
         push(leave);
       },
       [this] { mouse(SDL_MOUSEBUTTONUP, 400, 100); }},
      {"the pressed mouse dragged past the edge",
       [this] { mouse(SDL_MOUSEMOTION, 100, -3); },
       [this] {
         mouse(SDL_MOUSEMOTION, 100, 50);
         mouse(SDL_MOUSEBUTTONUP, 100, 50);
       }},
  };
  for (const Case& c : cases) {
    pad->entries.clear();
    // The name picks the opening press, so a mouse case must have "mouse" in its name.
    if (std::string(c.name).find("mouse") != std::string::npos) {
      mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    } else {
      finger(SDL_FINGERDOWN, 0.5f, 0.5f);
    }
    c.leave();
    c.after();
    source->pumpEvents();
    ASSERT_EQ(pad->entries.size(), 2u) << c.name;
    EXPECT_EQ(pad->entries[0].phase, "began") << c.name;
    EXPECT_EQ(pad->entries[1].phase, "cancelled") << c.name;
    // A touch left alive here would carry over into the next case.
    EXPECT_EQ(touchRouterLiveTouchCount(), 0u) << c.name;
  }
}

// A quit that a signal queues shows on no descriptor, and the offscreen driver has none at all:
// the slow poll still ends the run while nothing draws (a paused game, say).
TEST(SDLEventSourceWithAWindow, AQuitQueuedWhileNothingDrawsIsHeard) {
  UITestScope scope;
  const SDLLibrary* sdl = SDLLibrary::shared();
  ASSERT_TRUE(sdl);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(sdl->SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << sdl->SDL_GetError();
  SDL_Window* window = sdl->SDL_CreateWindow("test", 0, 0, 320, 480, 0);
  ASSERT_TRUE(window) << sdl->SDL_GetError();
  {
    // The inner block releases the source, and with it the timer and text handler, while the
    // window and SDL still exist.
    const auto source = makeRef<SDLEventSource>(window);
    source->schedule();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(sdl->SDL_PushEvent(&quit), 1);
    // 0.05 seconds fall short of the first poll at 0.1; the next run goes on to 0.15 and passes
    // it.
    scope.runFor(SDLEventSource::kPollInterval / 2);
    EXPECT_FALSE(UIApplication::sharedApplication()->isQuitRequested());
    scope.runFor(SDLEventSource::kPollInterval);
    EXPECT_TRUE(UIApplication::sharedApplication()->isQuitRequested());
  }
  sdl->SDL_DestroyWindow(window);
  sdl->SDL_Quit();
  UIApplication::resetSharedApplication();
}

}  // namespace
