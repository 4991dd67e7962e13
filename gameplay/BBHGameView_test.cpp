/*
 * Checks the view by driving it as a game would and observing the results in pixels, recorded
 * draws and touch lists. The fixture puts an initialized 320 × 480 view into a key window, so
 * injected touches travel through the window to the view and on to the recording helpers below.
 * Tests set the song time by calling updateViewForTimeDeltaTime themselves, and it has to reach 1
 * before touches arrive. The touch centre and the resident shader set are shared between tests, so
 * both are reset before and after each one.
 */
#include "gameplay/BBHGameView.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "gameplay/BBHTouchManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"
#include "scene/testing/RendererFixture.h"

namespace {

// Holds a reference to each touch it is given, so tests can still inspect a touch after the
// manager has dropped it.
class TouchPlayer : public BBHGamePlayer {
 public:
  explicit TouchPlayer(CGRect rect) : BBHGamePlayer(nullptr) { setTouchRect(rect); }
  void receiveNewTouch(BBHTouch* touch) override { touches.emplace_back(touch); }
  std::vector<Ref<BBHTouch>> touches;
};

class PauseMenu : public NSObject, public BBHGameViewDelegate {
 public:
  void displayGameControlsOnBehalfOfGameView(BBHGameView* view) override { shownFor.push_back(view); }
  std::vector<BBHGameView*> shownFor;
};

// Stands in for whatever a touch is locked to, and records which touches reported their end. The
// raw pointers are only compared, never followed.
class Note : public NSObject, public BBHTouchOwner {
 public:
  void touchEnded(BBHTouch* touch) override { ended.push_back(touch); }
  std::vector<BBHTouch*> ended;
};

// An entity that draws one red quad 100 × 50 at the centre of the screen.
class RedQuad : public BBHGameEntity {
 public:
  // Centred on (160, 240), the quad covers x 110 to 210 and y 215 to 265; the camera test picks
  // its sample pixels from these edges.
  RedQuad() { quad_->setColor(make_color(255, 0, 0, 255)); }
  void drawWithRenderer(BBHRenderer* renderer) override { renderer->submitMeshShader(quad_.get(), shader_.get()); }

 private:
  Ref<BBHQuad> quad_ = BBHQuad::quadWithSizePosition(make_vec2(100, 50), make_vec3(160, 240, 0));
  Ref<BBHShader> shader_ = makeRef<RecordingShader>("red", 0, nullptr);
};

class BBHGameViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BBHTouchManager::resetTouchCenter();
    BBHShader::clearResidentSet();
    // Initialized before it joins the window, because layout returns early while there is no
    // renderer.
    ASSERT_TRUE(view->initWithFrame(CGRectMake(0, 0, 320, 480)));
    // The view keeps only a weak reference, so the fixture's menu member is what keeps the
    // delegate alive.
    view->setDelegate(menu);
    window->addSubview(view);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    BBHShader::clearResidentSet();
    BBHTouchManager::resetTouchCenter();
  }

  Ref<TouchPlayer> addPlayer(CGRect rect) {
    auto player = makeRef<TouchPlayer>(rect);
    view->addPlayer(player.get());
    return player;
  }
  // Returns the manager's own list by reference, so its contents change as touches begin and end.
  static const std::vector<Ref<BBHTouch>>& liveTouches() { return BBHTouchManager::touchCenter()->touches(); }

  // Declared first, so it is set up before the view and the window and outlives them both.
  UITestScope ui;
  Ref<BBHGameView> view = makeRef<BBHGameView>();
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<PauseMenu> menu = makeRef<PauseMenu>();
};

// ---- making ----

TEST_F(BBHGameViewTest, MadeViewHasItsRendererAndIsTheSharedOne) {
  ASSERT_TRUE(view->renderer());
  const auto havoc = castRef<NSNumber>(view->renderer()->attributeForKey("havocModePercentage"));
  ASSERT_TRUE(havoc);
  EXPECT_EQ(havoc->floatValue(), 0.0f);
  EXPECT_EQ(view->framesPerSecond(), 20.0f);
  EXPECT_TRUE(view->isMultipleTouchEnabled());
  EXPECT_TRUE(view->isOpaque());
  const Ref<NSDictionary> properties = view->glLayer().drawableProperties();
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->objectForKey(kEAGLDrawablePropertyColorFormat)->description(), kEAGLColorFormatRGBA8);
  EXPECT_FALSE(castRef<NSNumber>(properties->objectForKey(kEAGLDrawablePropertyRetainedBacking))->boolValue());
  EXPECT_EQ(BBHGameView::sharedInstance(), view);

  auto newer = makeRef<BBHGameView>();
  ASSERT_TRUE(newer->initWithFrame(CGRectMake(0, 0, 320, 480)));
  EXPECT_EQ(BBHGameView::sharedInstance(), newer);
  // Releasing the newest view empties the slot. The fixture's older view is still alive but is not
  // put back.
  newer = nullptr;
  EXPECT_FALSE(BBHGameView::sharedInstance()) << "the shared view goes with its view";
}

TEST_F(BBHGameViewTest, LayoutMakesTheFramebufferOfTheBoundsAndShowsAClearedFrame) {
  // Blue is set before layout, so the pixel read below shows that layout itself cleared and
  // presented a frame.
  view->renderer()->setClearColor(make_color(0, 0, 255, 255));
  view->layoutSubviews();
  EXPECT_EQ(view->renderer()->backingWidth(), 320);
  EXPECT_EQ(view->renderer()->backingHeight(), 480);
  const GLFrame frame = view->renderer()->context()->readPresentedFrame();
  ASSERT_EQ(frame.width, 320);
  EXPECT_EQ(frame.pixel(10, 10)[2], 255);
  EXPECT_GT(view->glLayer().frameVersion(), 0u) << "the frame reached the layer";
}

// ---- each frame ----

TEST_F(BBHGameViewTest, FrameRateIsASlowAverageInSinglePrecision) {
  view->updateViewForTimeDeltaTime(0.5, 0);
  EXPECT_EQ(view->framesPerSecond(), 20.0f) << "no time passed: the estimate stays";
  float expected = 20.0f;
  for (int frame = 1; frame <= 300; ++frame) {
    view->updateViewForTimeDeltaTime(frame / 60.0, 1.0 / 60);
    // Repeats the view's arithmetic step by step, including the rounding to float and 1 / (1 / 60)
    // in place of 60, so that the results can be compared for equality.
    expected = float(double(float(expected * 0.997)) + (1.0 / (1.0 / 60)) * 0.003);
  }
  EXPECT_EQ(view->framesPerSecond(), expected);
  // The gap to 60 shrinks by 0.997 a frame: 60 - 40 × 0.997^300 is about 43.8.
  EXPECT_NEAR(view->framesPerSecond(), 43.8, 0.1);
}

TEST_F(BBHGameViewTest, ShakeSwingsTheCameraDiesAwayAndForcesAdd) {
  view->shakeWithForce({5, 0, 0});
  const double t = std::numbers::pi / 80;  // sin(40 t) = 1
  view->updateViewForTimeDeltaTime(t, 1.0 / 30);
  EXPECT_EQ(view->shakeFactor().x, float(5 * 0.9));
  EXPECT_EQ(view->cameraPos().x, float(5 * 0.9) * float(std::sin(40 * t)));
  EXPECT_EQ(view->cameraPos().y, 0);

  // 4.5 is left of the first force, so the sum is 9.5 and the next damping makes it 8.55.
  view->shakeWithForce({5, 0, 0});  // while it still shakes
  view->updateViewForTimeDeltaTime(t, 1.0 / 30);
  EXPECT_EQ(view->shakeFactor().x, float((float(5 * 0.9) + 5) * 0.9));

  int frames = 2;
  // The time stays fixed, so the sine stays at 1 and the offset can reach zero only through the
  // final snap. The cap of 200 keeps a failure from looping forever.
  while (view->cameraPos().x != 0 && frames < 200) {
    view->updateViewForTimeDeltaTime(t, 1.0 / 30);
    ++frames;
  }
  EXPECT_EQ(view->cameraPos().x, 0);
  EXPECT_EQ(view->shakeFactor().x, 0);
  // From 8.55 it takes 65 more dampings to fall to 0.01 or less, then one update to reset: 68
  // frames in all.
  EXPECT_GT(frames, 60);
  EXPECT_LT(frames, 80);
}

TEST_F(BBHGameViewTest, FrameReadBackShowsTheCameraOffset) {
  view->layoutSubviews();
  view->renderer()->setClearColor(make_color(0, 0, 255, 255));
  const auto entities = NSArray::arrayWithObject(makeRef<RedQuad>());
  // Full red without blue tells the quad apart from the blue background.
  auto redAt = [&](int32_t x, int32_t y) {
    const GLFrame frame = view->renderer()->context()->readPresentedFrame();
    const uint8_t* pixel = frame.pixel(x, y);
    return pixel[0] == 255 && pixel[2] == 0;
  };
  view->renderViewWithEntities(entities);
  EXPECT_TRUE(redAt(112, 240));
  EXPECT_FALSE(redAt(212, 240));

  view->shakeWithForce({10, 10, 0});
  // The quad now covers x 119 to 219 and y 224 to 274, so 112 and 222 fall outside it while 212
  // and 272 fall inside.
  view->updateViewForTimeDeltaTime(std::numbers::pi / 80, 1.0 / 30);  // the camera at (9, 9)
  view->renderViewWithEntities(entities);
  EXPECT_FALSE(redAt(112, 240)) << "the quad moved right";
  EXPECT_TRUE(redAt(212, 240));
  EXPECT_TRUE(redAt(160, 272)) << "and down";
  EXPECT_FALSE(redAt(160, 222));
}

TEST_F(BBHGameViewTest, HavocModePercentageIsTheRenderersAttribute) {
  // 0.625 is exact in binary, so it can be compared for equality after passing through a number
  // object.
  view->setHavocModePercentage(0.625f);
  EXPECT_EQ(castRef<NSNumber>(view->renderer()->attributeForKey("havocModePercentage"))->floatValue(), 0.625f);
}

// ---- preloading shaders ----

TEST_F(BBHGameViewTest, PreloadDrawsNewShadersOnceAndResidentOnesEveryFrame) {
  view->layoutSubviews();
  std::vector<DrawRecord> drawn;
  const auto early = makeRef<RecordingShader>("early", 0, &drawn);
  view->prerenderShader(early);
  EXPECT_TRUE(view->shadersToPreload().empty()) << "not while textures are not being preloaded";

  view->setShouldPreloadTextures(true);
  const auto first = makeRef<RecordingShader>("first", 0, &drawn), named = makeRef<RecordingShader>("named", 0, &drawn);
  view->prerenderShader(first);
  BBHShader::registerShaderForName(named, NSString::stringWithUTF8String("preloaded"));  // through the class
  // The later arrival stands first, since each new shader goes to the front of the list.
  ASSERT_EQ(view->shadersToPreload(), (std::vector<Ref<BBHShader>>{named, first}));
  const auto resident = makeRef<RecordingShader>("resident", 0, &drawn);
  BBHShader::addShaderToResidentSet(resident);

  view->renderViewWithEntities(nullptr);
  // No entities were passed, so all three draws come from preloading.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].shader, "named");
  EXPECT_EQ(drawn[1].shader, "first");
  EXPECT_EQ(drawn[2].shader, "resident");
  const auto* quad = dynamic_cast<const BBHQuad*>(drawn[0].mesh);
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->position().x, 160);
  EXPECT_EQ(quad->position().y, 240);
  EXPECT_EQ(quad->size().x, 5);
  EXPECT_EQ(quad->size().y, 5);
  EXPECT_TRUE(view->shadersToPreload().empty());

  drawn.clear();
  view->renderViewWithEntities(nullptr);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].shader, "resident");
  // The name registry is shared and TearDown does not empty it, so the test that registered a name
  // does.
  BBHShader::clearNamedShaders();
}

// ---- touches ----

TEST_F(BBHGameViewTest, TouchesStartAtSongTimeOne) {
  const auto player = addPlayer(CGRectMake(0, 0, 320, 480));
  view->updateViewForTimeDeltaTime(0.99, 1.0 / 30);
  UIInjection::tap(1, CGPointMake(100, 300));
  EXPECT_TRUE(player->touches.empty());

  // Lets enough time pass that the next press does not count as the second of a double tap; the
  // tap count below must be 1.
  ui.runFor(1);  // no double tap
  view->updateViewForTimeDeltaTime(1.0, 0.25);
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(100, 300));
  ASSERT_EQ(player->touches.size(), 1u);
  const Ref<BBHTouch>& touch = player->touches[0];
  // 1.0 - 0.25: the touch carries the start of the frame step, not its end.
  EXPECT_EQ(touch->timeStarted(), 0.75);
  EXPECT_EQ(touch->pos().x, 100);
  EXPECT_EQ(touch->pos().y, 300);
  EXPECT_EQ(touch->lastPos().x, 100);
  EXPECT_EQ(touch->tapCount(), 1);
  EXPECT_TRUE(touch->systemTouch());
  EXPECT_EQ(liveTouches(), (std::vector<Ref<BBHTouch>>{touch}));
}

TEST_F(BBHGameViewTest, PauseAreaWinsOverEveryPlayerRectangle) {
  const auto player = addPlayer(CGRectMake(0, 0, 320, 480));
  view->setGameControlsRect(CGRectMake(0, 0, 320, 40));
  view->updateViewForTimeDeltaTime(2, 1.0 / 30);
  UIInjection::tap(1, CGPointMake(160, 20));
  EXPECT_EQ(menu->shownFor, std::vector<BBHGameView*>{view.get()});
  EXPECT_TRUE(player->touches.empty());
  EXPECT_TRUE(liveTouches().empty());
  // A rectangle does not contain its far edge, so y = 40 is already outside the area of height 40
  // and goes to the player.
  UIInjection::tap(1, CGPointMake(160, 40));  // just below it
  EXPECT_EQ(player->touches.size(), 1u);
  EXPECT_EQ(menu->shownFor.size(), 1u);
}

TEST_F(BBHGameViewTest, PointInTwoPlayersRectanglesMakesATouchForEachAndTheLiftEndsBoth) {
  const auto lower = addPlayer(CGRectMake(0, 200, 320, 280)), upper = addPlayer(CGRectMake(0, 0, 320, 260));
  const auto neither = addPlayer(CGRectMake(0, 0, 10, 10));
  view->updateViewForTimeDeltaTime(2, 1.0 / 30);
  // y = 230 lies in both 200 to 480 and 0 to 260.
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(160, 230));
  ASSERT_EQ(lower->touches.size(), 1u);
  ASSERT_EQ(upper->touches.size(), 1u);
  EXPECT_TRUE(neither->touches.empty());
  EXPECT_NE(lower->touches[0], upper->touches[0]);
  // The order follows the order in which the players were added.
  EXPECT_EQ(liveTouches(), (std::vector<Ref<BBHTouch>>{lower->touches[0], upper->touches[0]}));
  const auto lowerNote = makeRef<Note>(), upperNote = makeRef<Note>();
  // Each note holds only its own player's touch, so a lift that ended just one of the two would
  // leave the other note held.
  lower->touches[0]->lockToObject(lowerNote);
  upper->touches[0]->lockToObject(upperNote);
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(160, 230));
  EXPECT_EQ(lowerNote->ended, std::vector<BBHTouch*>{lower->touches[0].get()});
  EXPECT_EQ(upperNote->ended, std::vector<BBHTouch*>{upper->touches[0].get()}) << "neither note may stay held";
  EXPECT_TRUE(liveTouches().empty());
}

TEST_F(BBHGameViewTest, MovesFollowTheLiveTouchAndTheLiftTellsItsNote) {
  const auto player = addPlayer(CGRectMake(0, 0, 320, 480));
  view->updateViewForTimeDeltaTime(2, 0.5);
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(100, 300));
  ASSERT_EQ(player->touches.size(), 1u);
  const Ref<BBHTouch> touch = player->touches[0];
  const auto note = makeRef<Note>();
  touch->lockToObject(note);
  // Advances the clock between press and move, so the modification time (3 - 0.5 = 2.5) differs
  // from the start time of 1.5.
  view->updateViewForTimeDeltaTime(3, 0.5);
  UIInjection::touch(1, UITouchPhaseMoved, CGPointMake(105, 290));
  // The object handed out at the press is the one updated, so its holder sees the move without
  // receiving a new touch.
  EXPECT_EQ(touch->pos().x, 105);
  EXPECT_EQ(touch->pos().y, 290);
  EXPECT_EQ(touch->lastPos().y, 300);
  EXPECT_EQ(touch->timeLastModified(), 2.5);
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(105, 290));
  EXPECT_EQ(note->ended, std::vector<BBHTouch*>{touch.get()});
  EXPECT_TRUE(liveTouches().empty());
}

TEST_F(BBHGameViewTest, LosingTheFocusEndsEveryLiveTouch) {
  addPlayer(CGRectMake(0, 0, 320, 480));
  view->updateViewForTimeDeltaTime(2, 1.0 / 30);
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(100, 300));
  UIInjection::touch(2, UITouchPhaseBegan, CGPointMake(200, 300));
  ASSERT_EQ(liveTouches().size(), 2u);
  const auto note = makeRef<Note>();
  liveTouches()[0]->lockToObject(note);
  // Taken before the focus is lost, because the list is empty afterwards.
  BBHTouch* const held = liveTouches()[0].get();
  UIInjection::focus(false);
  EXPECT_EQ(note->ended, std::vector<BBHTouch*>{held});
  EXPECT_TRUE(liveTouches().empty()) << "no touch stays live, nor its note held";
}

}  // namespace
