// Graphics costs on the paths the game takes every time a view or a text texture changes:
// the bytes leaving a screen-sized bitmap for GL, a view-sized rounded fill, and measuring and
// drawing one label's text.

#include <benchmark/benchmark.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/UIStringDrawing.h"

namespace {

// Times bitmap drawing, text and PNG operations one by one. Bitmaps and colours are set up before
// each timed loop, and so is the font wherever text is measured or drawn, so an iteration pays for
// little beyond the call under test. filledScreen supplies the same picture to the byte readout
// and the PNG encoder. The two drawing benchmarks keep one context for the whole run, so each pass
// paints over the last.
Ref<CGContext> filledScreen() {
  Ref<CGContext> context = CGContext::createBitmap(320, 480, CGColorModel::rgba, CGOrigin::topLeft);
  // Half transparent, so premultiplied and straight colours differ: blue 0.8 becomes 0.8 × 0.5 =
  // 0.4 once premultiplied.
  context->setFillColor({0.2f, 0.4f, 0.8f, 0.5f});
  context->fillRect(CGRectMake(0, 0, 320, 480));
  return context;
}

void BM_ScreenBytesForGL(benchmark::State& state) {
  Ref<CGContext> context = filledScreen();
  for (auto _ : state) benchmark::DoNotOptimize(context->pixelBytes());
  state.SetBytesProcessed(state.iterations() * 320 * 480 * 4);
}
BENCHMARK(BM_ScreenBytesForGL)->Unit(benchmark::kMicrosecond);

void BM_RoundedRectangleFill(benchmark::State& state) {
  Ref<CGContext> context = CGContext::createBitmap(300, 52, CGColorModel::rgba, CGOrigin::topLeft);
  context->setFillColor({0.87f, 0.87f, 0.87f, 1});
  for (auto _ : state) {
    // Starts 10 past the corner because each arc call also draws the straight edge leading to it:
    // the first runs from (10, 0) to (290, 0), then curves to (300, 10). The last arc ends back at
    // (10, 0).
    context->moveToPoint(10, 0);
    context->addArcToPoint(300, 0, 300, 52, 10);
    context->addArcToPoint(300, 52, 0, 52, 10);
    context->addArcToPoint(0, 52, 0, 0, 10);
    context->addArcToPoint(0, 0, 300, 0, 10);
    context->closePath();
    context->fillPath();
  }
}
BENCHMARK(BM_RoundedRectangleFill)->Unit(benchmark::kMicrosecond);

void BM_MakeFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(UIFont::fontWithNameSize("HelveticaNeue-Bold", 16));
}
BENCHMARK(BM_MakeFont)->Unit(benchmark::kMicrosecond);

void BM_MeasureLabel(benchmark::State& state) {
  Ref<UIFont> font = UIFont::fontWithNameSize("HelveticaNeue-Bold", 16);
  for (auto _ : state) benchmark::DoNotOptimize(UIStringDrawing::sizeWithFont("Through the Fire and Flames", *font));
}
BENCHMARK(BM_MeasureLabel)->Unit(benchmark::kMicrosecond);

void BM_DrawWrappedLabel(benchmark::State& state) {
  Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
  Ref<CGContext> context = CGContext::createBitmap(255, 116, CGColorModel::rgba, CGOrigin::topLeft);
  context->setFillColor({1, 1, 1, 1});
  // Argument 1 adds the shadow and argument 0 leaves it out, so the gap between the two runs is
  // the shadow's cost.
  if (state.range(0)) context->setShadow({0, 1}, {0, 0, 0, 1});
  for (auto _ : state)
    UIStringDrawing::drawInRect(*context, "A Rather Long Song Title That Wraps onto Lines", CGRectMake(8, 5, 239, 80), *font,
                                UILineBreakMode::wordWrap, UITextAlignment::center);
}
BENCHMARK(BM_DrawWrappedLabel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EncodeScreenshotPNG(benchmark::State& state) {
  // Read once, outside the loop, to keep the readout out of the encoding time. Rows are 320 × 4 =
  // 1,280 bytes apart.
  std::vector<uint8_t> rgba = filledScreen()->pixelBytes();
  for (auto _ : state)
    benchmark::DoNotOptimize(PNGCodec::encodeRGBA(rgba.data(), 320, 480, 320 * 4, AlphaLayout::premultiplied));
}
BENCHMARK(BM_EncodeScreenshotPNG)->Unit(benchmark::kMillisecond);

}  // namespace
