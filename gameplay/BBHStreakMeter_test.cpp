// The streak meter's bar at portions of its length, bright and dim, and drawn.

#include "gameplay/BBHStreakMeter.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/CallSite.h"
#include "scene/BBHQuad.h"
#include "scene/testing/RendererFixture.h"

namespace {

// The entity stands at x 100, y 58, which the drawing test counts its pixels from.
Ref<BBHStreakMeter> meter(bool bright, int maxWidth) {
  return makeRef<BBHStreakMeter>(nullptr, NSDictionary::dictionaryWithEntries(
                                              {{"bright", bright}, {"maxWidth", maxWidth}, {"position", NSArray::arrayWithObjects({100, 58, 0})}}));
}

// The meter adds only quads to its mesh, which makes this cast valid. Index 0 is the left cap and
// the last index the right one, with the middle between them if there is one.
const BBHQuad& part(const BBHStreakMeter& bar, size_t index) {
  return static_cast<const BBHQuad&>(*bar.mesh()->children()[index]);
}

// Widths are cut to whole points, not rounded: 0.999 of 120 is 119.88 and gives 119, while a third
// of 120 must still come out as 40.
TEST(StreakMeter, PortionsMakeCapsAndAMiddle) {
  const struct {
    float portion;
    int maxWidth;
    int middle;  // 0: the caps alone
  } cases[] = {{0.5f, 25, 12}, {1.0f, 25, 25}, {0.0f, 25, 0}, {0.999f, 120, 119}, {1.0f / 3, 120, 40}};
  for (const auto& c : cases) {
    const auto bar = meter(true, c.maxWidth);
    static CallSite<void(float)> setPortionSize("setPortionSize:");
    setPortionSize(bar.get(), c.portion);
    // The reported width runs from centre to centre of the caps, so it is the middle plus half a
    // cap at each end.
    EXPECT_EQ(bar->width(), c.middle + 4) << c.portion;
    const auto& parts = bar->mesh()->children();
    ASSERT_EQ(parts.size(), c.middle > 0 ? 3u : 2u) << c.portion;
    const BBHQuad& left = part(*bar, 0);
    const BBHQuad& right = part(*bar, parts.size() - 1);
    EXPECT_EQ(left.position().x, 0);
    EXPECT_EQ(left.size().x, 4);
    EXPECT_EQ(right.position().x, float(c.middle + 4)) << c.portion;
    EXPECT_EQ(right.size().x, 4);
    // Vertex 3 is the top left corner and vertex 0 the bottom right, so the right cap covers the
    // last third of the texture.
    EXPECT_FLOAT_EQ(right.verts()[3].texcoord.s, 2.0f / 3);
    EXPECT_FLOAT_EQ(right.verts()[0].texcoord.s, 1.0f);
    if (c.middle > 0) {
      const BBHQuad& middle = part(*bar, 1);
      EXPECT_EQ(middle.size().x, float(c.middle));
      EXPECT_EQ(middle.size().y, 10);
      EXPECT_FLOAT_EQ(middle.position().x, 0.5f * float(c.middle) + 2) << c.portion;
      EXPECT_FLOAT_EQ(middle.verts()[3].texcoord.s, 1.0f / 3);
      EXPECT_FLOAT_EQ(middle.verts()[0].texcoord.s, 2.0f / 3);
    }
  }
}

// The limits are tested here too: 1e12 saturates to the largest int32_t, and adding the caps to
// that must not overflow.
TEST(StreakMeter, BrightAndDimTakeTheirHalvesOfTheTexture) {
  for (const bool bright : {true, false}) {
    const auto bar = meter(bright, 25);
    // The full portion gives the bar a middle, so the loop below can count on three parts.
    bar->setPortionSize(1);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(part(*bar, i).verts()[3].texcoord.t, bright ? 0.0f : 0.5f);
      EXPECT_FLOAT_EQ(part(*bar, i).verts()[0].texcoord.t, bright ? 0.5f : 1.0f);
      EXPECT_EQ(part(*bar, i).verts()[0].color.a, 255);
    }
  }
  // A bar as long as an integer holds.
  const auto longest = makeRef<BBHStreakMeter>(nullptr, NSDictionary::dictionaryWithEntries({{"maxWidth", 1e12}}));
  EXPECT_EQ(longest->maxWidth(), INT32_MAX);
  longest->setPortionSize(1);
  EXPECT_EQ(longest->width(), INT32_MAX);
  // Without settings: dim, 25 long, at portion 0.
  const auto plain = makeRef<BBHStreakMeter>(nullptr, nullptr);
  EXPECT_FALSE(plain->bright());
  EXPECT_EQ(plain->maxWidth(), 25);
  EXPECT_EQ(plain->width(), 4);
}

class StreakMeterDrawing : public RendererFixture {};

// The width is 60 + 4, and half a cap sticks out at each end, so the bar spans -2 to 66 about its
// origin. Turned by 180 degrees at x 100 it covers 34 to 102.
TEST_F(StreakMeterDrawing, BarTakesTheEntityPlaceAndHidesWhenInvisible) {
  const auto bar = meter(true, 120);
  // Untextured: the bar in its vertex colours.
  bar->setShader(BBHShader::simpleShaderWithTexture(nullptr));
  bar->setPortionSize(0.5f);
  bar->setRotation({0, 0, 180});
  auto draw = [&] {
    renderer->beginFrame();
    bar->drawWithRenderer(renderer.get());
    renderer->endFrame();
    return context->readPresentedFrame();
  };
  const GLFrame frame = draw();
  // All three quads reach the renderer as a single mesh.
  EXPECT_EQ(renderer->lastMeshCount(), 1);
  EXPECT_EQ(bar->mesh()->position().x, 100);
  EXPECT_EQ(bar->mesh()->position().y, 58);
  EXPECT_EQ(bar->mesh()->rot().z, 180);
  // 68 points long from the entity's x, turned about it: it grows to the left.
  EXPECT_GT(frame.pixel(60, 58)[0], 200);
  // Just inside the far end at 34; the next sample, at 30, lies just outside it.
  EXPECT_GT(frame.pixel(36, 58)[0], 200);
  EXPECT_EQ(frame.pixel(30, 58)[0], 0);
  EXPECT_EQ(frame.pixel(140, 58)[0], 0);
  // Ten points centred on 58 reach down to 63, so 66 is below the bar.
  EXPECT_EQ(frame.pixel(60, 66)[0], 0);  // 10 points high

  bar->setVisible(false);
  draw();
  // An invisible meter submits no mesh at all, instead of one that cannot be seen.
  EXPECT_EQ(renderer->lastMeshCount(), 0);
}

}  // namespace
