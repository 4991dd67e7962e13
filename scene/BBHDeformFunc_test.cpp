/*
 * Checks that settings become the right function number, waveform and params, and that applying a
 * deform changes vertices by the waveform's value. Deforms are built either through the factories
 * or by filling the fields directly, then run on small vertex buffers whose contents are compared
 * with values worked out here.
 */
#include "scene/BBHDeformFunc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

Ref<NSDictionary> settings(std::initializer_list<std::pair<Literal, Literal>> entries) {
  return NSDictionary::dictionaryWithEntries(entries);
}

// Fills in what most tests do not care about; the colour defaults to 255 in all four channels.
vertex_s vertexAt(float x, float y, float z, rgba_s color = {255, 255, 255, 255}) {
  return {{0, 0}, color, {x, y, z}, {0, 0, 0}};
}

TEST(BBHDeformFunc, SettingsNameTheFunctionAndTheWaveform) {
  struct Case {
    const char* type;
    const char* waveForm;
    int32_t function, waveformType;
  };
  const Case cases[] = {
      {"move", "sin", BBHDeformFunc::kMove, kWaveformSine},
      {"scale", "square", BBHDeformFunc::kScale, kWaveformSquare},
      {"color", "sawtooth", BBHDeformFunc::kColor, kWaveformSawtooth},
      {"move", "inverseSawtooth", BBHDeformFunc::kMove, kWaveformInverseSawtooth},
      {"wobble", "triangle", BBHDeformFunc::kNone, 0},  // neither name is known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.waveForm);
    // Direction and colour keys are all present with different numbers, so the params show which
    // set was read: 5 and 7 for x and z, 8 and 10 for r and b.
    const auto entries = settings({{"type", c.type}, {"waveForm", c.waveForm}, {"base", 1}, {"amplitude", 2},
                                   {"phase", 3}, {"frequency", 4}, {"x", 5}, {"y", 6}, {"z", 7}, {"r", 8},
                                   {"g", 9}, {"b", 10}, {"a", 11}});
    const auto deform = BBHDeformFunc::vertexDeformWithSettings(entries.get());
    EXPECT_EQ(deform->function, c.function);
    EXPECT_EQ(deform->waveform.type, c.waveformType);
    EXPECT_EQ(deform->waveform.base, 1);
    EXPECT_EQ(deform->waveform.amplitude, 2);
    EXPECT_EQ(deform->waveform.phase, 3);
    EXPECT_EQ(deform->waveform.frequency, 4);
    const bool color = c.function == BBHDeformFunc::kColor;
    EXPECT_EQ(deform->params[0], color ? 8 : 5);
    EXPECT_EQ(deform->params[2], color ? 10 : 7);
    // Only a colour deform reads a fourth factor; for the others this slot keeps its initial 0.
    EXPECT_EQ(deform->params[3], color ? 11 : 0);
  }
}

TEST(BBHDeformFunc, TextureDeformsScrollWithADefaultSpeedOrScale) {
  const auto scroll = BBHDeformFunc::textureDeformWithSettings(settings({{"type", "scrollTexture"}, {"x", 0.5}}).get());
  EXPECT_EQ(scroll->function, BBHDeformFunc::kTextureScroll);
  EXPECT_EQ(scroll->params[0], 0.5f);
  // The settings give no speed, so this is the default, held in slot 4 and not next to x and y.
  EXPECT_EQ(scroll->params[4], 1.0f);
  const auto scale =
      BBHDeformFunc::textureDeformWithSettings(settings({{"type", "scaleTexture"}, {"width", 2}, {"height", 3}}).get());
  EXPECT_EQ(scale->function, BBHDeformFunc::kTextureScale);
  EXPECT_EQ(scale->params[1], 3.0f);
  // "move" belongs to the vertex factory; the texture factory does not know it.
  EXPECT_EQ(BBHDeformFunc::textureDeformWithSettings(settings({{"type", "move"}}).get())->function,
            BBHDeformFunc::kNone);
}

// Every function against the waveform's own value at the time.
TEST(BBHDeformFunc, VerticesFollowTheWaveform) {
  struct Case {
    const char* name;
    int32_t function;
    waveform_s waveform;
    float params[4];
    double time;
  };
  // Frequency 1 puts time 0.25 at the crest of the sine and 0.5 at its return through zero. The
  // last case has a live waveform and non-zero factors, so unchanged vertices can only come from
  // kNone.
  const Case cases[] = {
      {"move sin", BBHDeformFunc::kMove, {kWaveformSine, 0, 10, 0, 1}, {1, 0, 0, 0}, 0.25},
      {"move sin back", BBHDeformFunc::kMove, {kWaveformSine, 0, 10, 0, 1}, {1, 0, 0, 0}, 0.5},
      {"move triangle", BBHDeformFunc::kMove, {kWaveformTriangle, 1, 2, 0.1f, 3}, {1, -2, 0.5f, 0}, 0.7},
      {"scale square", BBHDeformFunc::kScale, {kWaveformSquare, 2, 1, 0, 1}, {1, 0.5f, 2, 0}, 0.3},
      {"scale without a waveform", BBHDeformFunc::kScale, {0, 5, 5, 0, 1}, {1, 1, 1, 0}, 0.3},
      {"no function", BBHDeformFunc::kNone, {kWaveformSine, 3, 3, 0, 1}, {1, 1, 1, 0}, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHDeformFunc deform;
    deform.function = c.function;
    deform.waveform = c.waveform;
    // Fills the first four slots; the others stay 0.
    std::copy(std::begin(c.params), std::end(c.params), deform.params);
    std::vector<vertex_s> vertices{vertexAt(3, 4, 5), vertexAt(-1, 0, 2)};
    // Kept because the deform overwrites the buffer, and the expected positions start from the old
    // ones.
    const std::vector<vertex_s> before = vertices;
    deform.applyToBufferCountTime(vertices.data(), uint32_t(vertices.size()), c.time);

    // The expected value comes from the same eval_waveform, so this test covers how the value is
    // applied and not the shape of the waves.
    const float w = eval_waveform(float(c.time), c.waveform);
    for (size_t i = 0; i < vertices.size(); ++i) {
      const vec3_s p = before[i].position, q = vertices[i].position;
      // Stays as it is for kNone, which must leave the position alone.
      vec3_s expected = p;
      if (c.function == BBHDeformFunc::kMove) {
        expected = {p.x + w * c.params[0], p.y + w * c.params[1], p.z + w * c.params[2]};
      } else if (c.function == BBHDeformFunc::kScale) {
        expected = {p.x * (w * c.params[0]), p.y * (w * c.params[1]), p.z * (w * c.params[2])};
      }
      EXPECT_FLOAT_EQ(q.x, expected.x);
      EXPECT_FLOAT_EQ(q.y, expected.y);
      EXPECT_FLOAT_EQ(q.z, expected.z);
    }
  }
}

TEST(BBHDeformFunc, MoveAndScaleEdgeCases) {
  BBHDeformFunc move;
  move.function = BBHDeformFunc::kMove;
  move.waveform = {kWaveformSine, 0, 10, 0, 1};
  move.params[0] = 1;
  vertex_s v = vertexAt(100, 50, 0);
  move.applyToBufferCountTime(&v, 1, 0.25);
  // At the crest the shift is 10 × 1, so 100 becomes 110.
  EXPECT_NEAR(v.position.x, 110, 1e-4);
  // The vertex is made anew, since a second call on the moved one would start from 110.
  v = vertexAt(100, 50, 0);
  move.applyToBufferCountTime(&v, 1, 0.5);
  // The sine of a rounded pi is not exactly 0, hence the tolerance.
  EXPECT_NEAR(v.position.x, 100, 1e-4);

  // Without a waveForm the type is 0 and the wave evaluates to 0, so full factors of 1 still
  // shrink the vertex to the origin.
  const auto collapse =
      BBHDeformFunc::vertexDeformWithSettings(settings({{"type", "scale"}, {"x", 1}, {"y", 1}, {"z", 1}}).get());
  v = vertexAt(100, 50, 3);
  collapse->applyToBufferCountTime(&v, 1, 0.4);
  EXPECT_EQ(v.position.x, 0);
  EXPECT_EQ(v.position.y, 0);
  EXPECT_EQ(v.position.z, 0);
}

TEST(BBHDeformFunc, ColourBytesMoveAndStayInRange) {
  struct Case {
    float base;
    uint8_t before, after;
  };
  // Each row is a shift and the alpha byte before and after it. 20 + 10.75 is 30.75, and the
  // conversion to a byte drops the fraction.
  const Case cases[] = {
      {-100, 255, 155},
      {-100, 50, 0},     // below 0
      {100, 200, 255},   // above 255: held, not wrapped to 44
      {10.75f, 20, 30},  // the integer part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " on " << int(c.before));
    // With amplitude 0 the square wave stays at its base, so the shift equals c.base whatever the
    // time, and only alpha has a factor.
    const auto deform = BBHDeformFunc::vertexDeformWithSettings(
        settings({{"type", "color"}, {"waveForm", "square"}, {"base", c.base}, {"amplitude", 0}, {"a", 1}}).get());
    vertex_s v = vertexAt(0, 0, 0, {7, 8, 9, c.before});
    deform->applyToBufferCountTime(&v, 1, 0.1);
    EXPECT_EQ(v.color.a, c.after);
    EXPECT_EQ(v.color.r, 7);  // its factor is 0
  }
}

}  // namespace
