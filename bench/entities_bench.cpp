// The two walks of the entity tree each frame: the update (moving leaves, some still at rest, so
// the zero-rate skips count) and the draw (a model-view push, transform and pop per node on the
// headless GL context). The tree is a root with 20 groups sharing the leaves. Then sprites, whose
// update also places and refreshes their quad.

#include <benchmark/benchmark.h>

#include "platform/gl/GLHeadlessContext.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHRenderer.h"
#include "scene/BBHSprite.h"

namespace {

Ref<BBHGameEntity> makeTree(int leaves) {
  auto root = makeRef<BBHGameEntity>(nullptr);
  std::vector<Ref<BBHGameEntity>> groups;
  for (int g = 0; g < 20; ++g) {
    groups.push_back(makeRef<BBHGameEntity>(nullptr));
    groups.back()->setRotation({0, 0, float(g)});
    root->addChild(groups.back());
  }
  for (int i = 0; i < leaves; ++i) {
    auto leaf = makeRef<BBHGameEntity>(nullptr);
    if (i % 2 == 0) leaf->setVel({float(i % 7), 1, 0});
    leaf->setAlpha(0.5f);
    leaf->setPos({float(i), float(i % 480), 0});
    groups[i % groups.size()]->addChild(leaf);
  }
  root->updateWithTimeDeltaTime(0, 0);
  for (auto& group : groups) group->attachNewChildren();
  return root;
}

void EntityTreeUpdate(benchmark::State& state) {
  const auto root = makeTree(int(state.range(0)));
  double time = 0;
  for (auto _ : state) {
    time += 1.0 / 30;
    root->updateWithTimeDeltaTime(time, 1.0 / 30);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EntityTreeUpdate)->Arg(100)->Arg(1000);

void EntityTreeDraw(benchmark::State& state) {
  auto context = GLHeadlessContext::create();
  if (!context) {
    state.SkipWithError("no headless GL context");
    return;
  }
  auto renderer = makeRef<BBHRenderer>(context, makeRef<GLLayer>());
  renderer->recreateFramebuffer();
  const auto root = makeTree(int(state.range(0)));
  for (auto _ : state) {
    renderer->beginFrame();
    root->drawWithRenderer(renderer.get());
    renderer->endFrame();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EntityTreeDraw)->Arg(100)->Arg(1000);

}  // namespace

void SpriteUpdate(benchmark::State& state) {
  auto root = makeRef<BBHGameEntity>(nullptr);
  for (int i = 0; i < state.range(0); ++i) {
    auto sprite = BBHSprite::createWithShader(nullptr, nullptr, {float(i % 320), float(i % 480), 0});
    sprite->setVel({1, 2, 0});
    sprite->setEndOfLifeFadeoutTime(1);
    root->addChild(sprite);
  }
  double time = 0;
  for (auto _ : state) {
    time += 1.0 / 30;
    root->updateWithTimeDeltaTime(time, 1.0 / 30);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SpriteUpdate)->Arg(100)->Arg(1000);
