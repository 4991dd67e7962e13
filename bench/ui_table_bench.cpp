// A table of 1,000 rows scrolled end to end on the headless GL context (llvmpipe here), one
// display pass per frame, each finished before the next; the content moves 40 points a frame,
// a quick flick's speed (2,400 points a second).
//   FlickThousandRows         every row has its own text: an arriving row's reused cell is drawn
//   FlickThousandSameRows     every row shows the same text: reused cells are not drawn again
// frames/s is the rate of passes in wall time (the GL work runs on other threads); draws/frame counts drawRect: runs, rows/frame the rows arriving.

#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <string>

#include "platform/foundation/VirtualTimeScope.h"
#include "platform/gl/GLHeadlessContext.h"
#include "platform/ui/UICompositor.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kStep = 40;

class Rows : public NSObject, public UITableViewDataSource {
 public:
  explicit Rows(bool sameText) : sameText_(sameText) {}
  NSInteger tableViewNumberOfRowsInSection(UITableView*, NSInteger) override { return 1000; }
  Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath* path) override {
    static const Ref<NSString> identifier = "Row"_ns;
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = makeRef<UITableViewCell>(CGRectMake(0, 0, 320, 44), identifier);
    cell->setText(NSString::stringWithUTF8String(sameText_ ? "Song title" : "Song " + std::to_string(path->row())));
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    ++arrivals;
    return cell;
  }
  int64_t arrivals = 0;

 private:
  bool sameText_;
};

void flick(benchmark::State& state, bool sameText) {
  VirtualTimeScope time;
  auto compositor = UICompositor::create(GLHeadlessContext::create());
  if (!compositor) {
    state.SkipWithError("no headless GL context");
    return;
  }
  compositor->install();
  auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto table = makeRef<UITableView>(CGRectMake(0, 20, 320, 460));
  auto rows = makeRef<Rows>(sameText);
  table->setDataSource(rows);
  window->addSubview(table);
  window->makeKeyAndVisible();
  UIDisplayPass::shared().runPass();
  const CGFloat end = table->contentSize().height - table->bounds().height();
  CGFloat offset = 0;
  int64_t frames = 0;
  rows->arrivals = 0;
  UIRenderCounters::shared().reset();
  for (auto _ : state) {
    offset = offset + kStep > end ? 0 : offset + kStep;
    table->setContentOffset({0, offset});
    UIDisplayPass::shared().runPass();
    GLContext::setCurrentContext(compositor->context().get());
    glFinish();
    ++frames;
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["draws/frame"] = double(UIRenderCounters::shared().draws) / double(frames);
  state.counters["rows/frame"] = double(rows->arrivals) / double(frames);
  state.counters["cells"] = double(table->visibleCells().size() + table->pooledCellCount());
  compositor->uninstall();
  GLContext::setCurrentContext(nullptr);
}

void FlickThousandRows(benchmark::State& state) { flick(state, false); }
BENCHMARK(FlickThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void FlickThousandSameRows(benchmark::State& state) { flick(state, true); }
BENCHMARK(FlickThousandSameRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
