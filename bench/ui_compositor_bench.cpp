// Compositing passes on the headless GL context (llvmpipe here), each finished before the next:
//   BareGameFrame            the game frame alone: draw and present, no compositor
//   GameFrameThroughCompositor  the same frame shown by a compositor pass with no other view
//   ScreenWithOneLabelChanging  60 labels over the game frame, one of them redrawn per pass
// The compositor's overhead on a game frame is the second minus the first.

#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <string>
#include <vector>

#include "platform/foundation/VirtualTimeScope.h"
#include "platform/gl/GLHeadlessContext.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/ui/CAEAGLLayer.h"
#include "platform/ui/UICompositor.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/GameFrameView.h"

namespace {

class Label : public UIView {
 public:
  using UIView::UIView;
  void drawRect(CGRect rect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    context->setFillColor({1, 1, 1, 1});
    UIStringDrawing::drawInRect(*context, text, rect, *UIFont::systemFontOfSize(14));
  }
  std::string text = "Label";
};

void finishPass(UICompositor& compositor) {
  UIDisplayPass::shared().runPass();
  GLContext::setCurrentContext(compositor.context().get());
  glFinish();
}

void BareGameFrame(benchmark::State& state) {
  GameFrame game;
  auto drawable = makeRef<GLLayer>();
  if (!game.make(GLHeadlessContext::create(), drawable.get())) {
    state.SkipWithError("no headless GL context");
    return;
  }
  int64_t frame = 0;
  for (auto _ : state) game.draw(float(frame++ % 256) / 255);
  GLContext::setCurrentContext(nullptr);
}
BENCHMARK(BareGameFrame)->Unit(benchmark::kMillisecond);

// The window with the game view, and `labels` labels over it.
void runScreen(benchmark::State& state, int labels) {
  VirtualTimeScope time;
  auto compositor = UICompositor::create(GLHeadlessContext::create());
  if (!compositor) {
    state.SkipWithError("no headless GL context");
    return;
  }
  compositor->install();
  auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto gameView = makeRef<GameFrameView>(CGRectMake(0, 0, 320, 480));
  window->addSubview(gameView);
  std::vector<Ref<Label>> labelViews;
  for (int i = 0; i < labels; ++i) {
    auto label = makeRef<Label>(CGRectMake(CGFloat(i % 4) * 80, CGFloat(i / 4) * 32, 78, 30));
    label->text = "Label " + std::to_string(i);
    window->addSubview(label);
    labelViews.push_back(label);
  }
  window->makeKeyAndVisible();
  GameFrame game;
  if (!game.make(gameView->glLayer().createContext(), gameView->glLayer().drawable().get())) {
    state.SkipWithError("no game context");
    return;
  }
  finishPass(*compositor);
  int64_t frame = 0;
  UIRenderCounters::shared().reset();
  for (auto _ : state) {
    if (!labelViews.empty()) {
      Label& changing = *labelViews[size_t(frame) % labelViews.size()];
      changing.text = "Score " + std::to_string(frame);
      changing.setNeedsDisplay();
    }
    game.draw(float(frame++ % 256) / 255);
    finishPass(*compositor);
  }
  state.counters["uploads/pass"] = double(UIRenderCounters::shared().uploads) / double(frame);
  compositor->uninstall();
  GLContext::setCurrentContext(nullptr);
}

void GameFrameThroughCompositor(benchmark::State& state) { runScreen(state, 0); }
BENCHMARK(GameFrameThroughCompositor)->Unit(benchmark::kMillisecond);

void ScreenWithOneLabelChanging(benchmark::State& state) { runScreen(state, 60); }
BENCHMARK(ScreenWithOneLabelChanging)->Unit(benchmark::kMillisecond);

}  // namespace
