/*
 * Checks what the compositor puts on the screen and how little work it does for it, using a
 * headless GL context. The fixture installs a new compositor and shows one full-screen window per
 * test; a test changes views, lets time run through the scope, and then reads the shared counters
 * or the presented frame. Pictures are compared within a tolerance, either with a stored
 * screenshot or with the image CGImageFromView makes of the same views.
 */
#include "platform/ui/UICompositor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gl/GLHeadlessContext.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/ui/CAEAGLLayer.h"
#include "platform/ui/CGImageFromView.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/GameFrameView.h"
#include "platform/ui/testing/GoldenScreen.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// A view that draws a ring and a word, counting its draws.
class Badge : public UIView {
 public:
  using UIView::UIView;
  void drawRect(CGRect rect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    context->setStrokeColor({1, 1, 1, 1});
    context->setLineWidth(4);
    // A stroke lies half on each side of its path, so with width 4 an inset of 2 keeps the whole
    // ring inside the view.
    context->strokeRect(CGRectMake(rect.minX() + 2, rect.minY() + 2, rect.width() - 4, rect.height() - 4));
    context->setFillColor({1, 0.8f, 0, 1});
    UIStringDrawing::drawAtPoint(*context, "Bop", CGPointMake(10, 10), *UIFont::boldSystemFontOfSize(20));
  }
};

class UICompositorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compositor = UICompositor::create(GLHeadlessContext::create());
    ASSERT_TRUE(compositor);
    compositor->install();
    window->setBackgroundColor(UIColor::colorWithWhiteAlpha(0.2f, 1));
    window->makeKeyAndVisible();
    // Reset last, so the counts start after the set-up calls.
    UIRenderCounters::shared().reset();
  }
  void TearDown() override {
    // Takes the callback away from the shared display pass, which would otherwise carry it into
    // the next test.
    compositor->uninstall();
    GLContext::setCurrentContext(nullptr);
  }
  UIRenderCounters counts() { return UIRenderCounters::shared(); }

  UITestScope scope;
  Ref<UICompositor> compositor;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
};

TEST_F(UICompositorTest, DrawsUploadsAndPassesOnlyWhatChanges) {
  const auto badge = makeRef<Badge>(CGRectMake(20, 20, 100, 50));
  window->addSubview(badge);
  scope.runFor(1);
  EXPECT_EQ(counts().draws, 1u);
  EXPECT_EQ(counts().uploads, 1u);
  // The requests made before the run loop first ran are served by a single pass.
  EXPECT_EQ(counts().passes, 1u);

  // The cases run in order on one badge and build on each other: the show case undoes the hide
  // case, and the later cases run with the alpha of 0.3 that the fade leaves. Draws and uploads
  // must match exactly, passes within a range.
  const struct {
    const char* change;
    std::function<void()> make;
    uint64_t draws, uploads, minPasses, maxPasses;
  } cases[] = {
      {"idle", [] {}, 0, 0, 0, 0},
      {"move", [&] { badge->setCenter(CGPointMake(200, 200)); }, 0, 0, 1, 1},
      {"hide", [&] { badge->setHidden(true); }, 0, 0, 1, 1},
      {"show", [&] { badge->setHidden(false); }, 0, 0, 1, 1},
      {"fade over 0.5 s",
       [&] {
         UIView::beginAnimationsContext(nullptr, nullptr);
         // Half a second at 60 passes a second is about 30, so the range of 25 to 32 leaves some
         // room for timing at both ends.
         UIView::setAnimationDuration(0.5);
         badge->setAlpha(0.3f);
         UIView::commitAnimations();
       },
       0, 0, 25, 32},  // at most 60 a second
      {"redraw", [&] { badge->setNeedsDisplay(); }, 1, 1, 1, 1},
      {"moving resize", [&] { badge->setFrame(CGRectMake(0, 0, 120, 60)); }, 0, 0, 1, 1},
      {"redrawing resize",
       [&] {
         // With this mode a new size draws the view again; the resize in the case before drew and
         // uploaded nothing.
         badge->setContentMode(UIViewContentModeRedraw);
         badge->setFrame(CGRectMake(0, 0, 100, 50));
       },
       1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    // Reset before the change, so each case counts just its own work.
    UIRenderCounters::shared().reset();
    c.make();
    scope.runFor(1);
    EXPECT_EQ(counts().draws, c.draws) << c.change;
    EXPECT_EQ(counts().uploads, c.uploads) << c.change;
    EXPECT_GE(counts().passes, c.minPasses) << c.change;
    EXPECT_LE(counts().passes, c.maxPasses) << c.change;
  }
}

TEST_F(UICompositorTest, AnIdleScreenLeavesTheRunLoopEmpty) {
  window->addSubview(makeRef<Badge>(CGRectMake(0, 0, 50, 50)));
  // Lets the first pass finish, so that what is checked next is the idle state.
  scope.runFor(1);
  EXPECT_FALSE(UIDisplayPass::shared().isPassPending());
  EXPECT_FALSE(NSRunLoop::mainRunLoop()->runModeBeforeDate(NSDefaultRunLoopMode, 1e9));  // nothing to wait for
}

TEST_F(UICompositorTest, ViewsOverAGameFrameMatchTheGoldenScreenshot) {
  const auto game = makeRef<GameFrameView>(CGRectMake(0, 0, 320, 480));
  window->addSubview(game);
  const auto badge = makeRef<Badge>(CGRectMake(40, 200, 120, 60));
  badge->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(1, 0, 0, 0.5f));
  window->addSubview(badge);
  const auto faded = makeRef<UIView>(CGRectMake(200, 100, 80, 300));
  faded->setBackgroundColor(UIColor::whiteColor());
  // The translucent views over the frame make a wrong blend or a doubled view show up in the
  // comparison.
  faded->setAlpha(0.25f);
  window->addSubview(faded);
  GameFrame gameFrame;
  ASSERT_TRUE(gameFrame.make(game->glLayer().createContext(), game->glLayer().drawable().get()));
  const std::string golden = goldenPath("views_over_game_frame.png");

  // The frame as a texture under a window background, drawn over in place without one, and
  // again from the kept copy when only the views changed since.
  const struct {
    const char* path;
    bool windowBackground;
    bool newFrame;
  } cases[] = {{"textured", true, true}, {"drawn over", false, true}, {"kept copy", false, false}};
  for (const auto& c : cases) {
    // Without a background the window paints nothing under the game view, which screenUnderlay
    // requires before the frame is drawn over in place.
    window->setBackgroundColor(c.windowBackground ? UIColor::colorWithWhiteAlpha(0.2f, 1) : nullptr);
    if (c.newFrame) {
      ASSERT_TRUE(gameFrame.draw());
      EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));  // the game's state as it left it
    } else {
      // The alpha goes away and back, so a pass is asked for while the picture to expect stays the
      // same.
      faded->setAlpha(0.5f);
      faded->setAlpha(0.25f);
    }
    scope.runFor(0.1);
    const GLFrame frame = compositor->readFrame();
    ASSERT_EQ(frame.width, 320) << c.path;
    ASSERT_EQ(frame.height, 480) << c.path;
    // Both sample points lie at x = 5, left of the badge, which starts at 40, and of the faded
    // view, which starts at 200, so they show the bare game frame.
    EXPECT_EQ(frame.pixel(5, 5)[2], 255) << c.path;    // the game's top half is blue, upright
    EXPECT_EQ(frame.pixel(5, 475)[1], 128) << c.path;  // its bottom half green
    // The golden file is written in the textured case alone; the other two cases are then held
    // against that same picture.
    if (std::getenv("BOPBOP_WRITE_GOLDEN") && c.windowBackground) {
      ASSERT_TRUE(compositor->writeScreenshot(golden));
    }
    const Ref<CGImage> file = PNGCodec::decodeFile(golden);
    ASSERT_TRUE(file) << golden;
    ASSERT_EQ(file->width(), 320);
    EXPECT_LE(differingShare(frame, file->rgbaBytes(AlphaLayout::straight)), kGoldenTolerance) << c.path;
  }
}

TEST_F(UICompositorTest, RenderInContextAgreesWithTheScreen) {
  const auto badge = makeRef<Badge>(CGRectMake(40, 200, 120, 60));
  badge->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(0, 0, 1, 0.5f));
  window->addSubview(badge);
  const auto child = makeRef<UIView>(CGRectMake(10, 30, 30, 20));
  child->setBackgroundColor(UIColor::greenColor());
  // The child at opacity 0.5 lies inside a badge with a half-transparent background, so both ways
  // of drawing have to agree on nested blending and on the child's offset.
  child->setAlpha(0.5f);
  badge->addSubview(child);
  scope.runFor(0.1);
  const GLFrame frame = compositor->readFrame();
  const Ref<CGImage> image = CGImageFromView(window.get());
  ASSERT_TRUE(image);
  EXPECT_LE(differingShare(frame, image->rgbaBytes(AlphaLayout::straight)), kGoldenTolerance);
}

}  // namespace
