/*
 * Pins down the makers, distances, waveform evaluation and settings readers of the scene's plain
 * value types. Waveforms, vectors and colours run from tables whose first column names the case,
 * and that name is printed when the case fails. Comparisons are exact except for the distances and
 * the length, where rounding and square roots call for the small tolerance of EXPECT_FLOAT_EQ. The
 * list readers are fed both plain arrays and the tables built by scriptTable, so both shapes a
 * setting can arrive in are covered.
 */
#include "scene/gr_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// The arguments within each call differ, so two swapped fields would show up as a mismatch.
TEST(GrTypes, MakersFillFieldsInOrder) {
  const vec3_s v = make_vec3(1, 2, 3);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 2);
  EXPECT_EQ(v.z, 3);
  const rgba_s c = make_color(1, 2, 3, 4);
  // rgba_s has no equality operator, so the channels are copied into arrays, which compare and
  // print as a whole.
  EXPECT_EQ((std::array<uint8_t, 4>{c.r, c.g, c.b, c.a}), (std::array<uint8_t, 4>{1, 2, 3, 4}));
  const texcoord_s t = make_texcoord(0.25f, 0.75f);
  EXPECT_EQ(t.s, 0.25f);
  EXPECT_EQ(t.t, 0.75f);
  const vec3_s sum = add_vec3(make_vec3(1, -2, 0.5f), make_vec3(10, 20, 30));
  EXPECT_EQ(sum.x, 11);
  EXPECT_EQ(sum.y, 18);
  EXPECT_EQ(sum.z, 30.5f);
}

// squared leaves out b.z while toVec3 includes it. For (1, 1) and (4, 5, 12) that is 9 + 16 = 25
// in the plane, and the root of 25 + 144 = 169, so 13, in space.
struct DistanceCase {
  vec2_s a;
  vec3_s b;
  float squared;  // of the plane distance
  float toVec3;
};

TEST(GrTypes, DistancesInSinglePrecision) {
  const DistanceCase cases[] = {
      {{0, 0}, {3, 4, 0}, 25, 5},
      {{1, 1}, {4, 5, 12}, 25, 13},
      {{-2, 3}, {-2, 3, -2}, 0, 2},
      {{0.1f, 0.2f}, {0.4f, 0.6f, 0}, 0.25f, 0.5f},
  };
  for (const auto& c : cases) {
    // Dropping z gives the plane point for the two vec2 measures; only vec2_distance_to_vec3 sees
    // the full b.
    const vec2_s b2 = make_vec2(c.b.x, c.b.y);
    EXPECT_FLOAT_EQ(vec2_quick_dist_squared(c.a, b2), c.squared);
    EXPECT_FLOAT_EQ(vec2_distance(c.a, b2), std::sqrt(c.squared));
    EXPECT_FLOAT_EQ(vec2_distance_to_vec3(c.a, c.b), c.toVec3);
  }
  EXPECT_FLOAT_EQ(vec3_length(make_vec3(2, 3, 6)), 7);
}

// The wave initialisers follow the field order of waveform_s: type, base, amplitude, phase,
// frequency.
struct WaveformCase {
  const char* what;
  waveform_s wave;
  float t;
  float expected;
};

TEST(GrTypes, WaveformsByType) {
  // Pi is not exact in double, so its sine is a tiny positive number, not 0. Taking the sine in
  // single precision would give a different residue and fail the exact comparison.
  const float sinOfPi = static_cast<float>(1.2246467991473532e-16);  // sin(pi) in double, rounded
  // Each result is base + amplitude × wave(fraction). The scaled sine at 0.75 gives 2 + 3 × -1 =
  // -1. A sawtooth at time -0.25 has fraction 0.75, because the fraction is taken by flooring and
  // so stays in 0 up to 1. With frequency 2, time 0.625 becomes 1.25 and leaves 0.25. Frequency 0
  // freezes a wave at fraction 0, whatever the time and phase.
  const WaveformCase cases[] = {
      {"sine quarter", {kWaveformSine, 0, 1, 0, 1}, 0.25f, 1},
      {"sine eighth", {kWaveformSine, 0, 1, 0, 1}, 0.125f, 0.70710677f},
      {"sine half takes pi in double", {kWaveformSine, 0, 1, 0, 1}, 0.5f, sinOfPi},
      {"sine scaled", {kWaveformSine, 2, 3, 0, 1}, 0.75f, -1},
      {"triangle start", {kWaveformTriangle, 0, 1, 0, 1}, 0, -1},
      {"triangle quarter", {kWaveformTriangle, 0, 1, 0, 1}, 0.25f, 0},
      {"triangle peak", {kWaveformTriangle, 0, 1, 0, 1}, 0.5f, 1},
      {"triangle falling", {kWaveformTriangle, 0, 1, 0, 1}, 0.875f, -0.5f},
      {"square first half", {kWaveformSquare, 0, 1, 0, 1}, 0.25f, 1},
      {"square second half", {kWaveformSquare, 0, 1, 0, 1}, 0.5f, -1},
      {"sawtooth", {kWaveformSawtooth, 0, 1, 0, 1}, 0.25f, 0.25f},
      {"sawtooth with base and amplitude", {kWaveformSawtooth, 2, 3, 0, 1}, 0.5f, 3.5f},
      {"inverse sawtooth", {kWaveformInverseSawtooth, 0, 1, 0, 1}, 0.25f, 0.75f},
      {"type 6 is a sawtooth", {6, 1, 2, 0, 1}, 0.25f, 1.5f},
      {"type 0 is 0, not the base", {0, 5, 1, 0, 1}, 0.25f, 0},
      {"type 7 is 0", {7, 5, 1, 0, 1}, 0.25f, 0},
      {"negative time floors", {kWaveformSawtooth, 0, 1, 0, 1}, -0.25f, 0.75f},
      {"negative phase floors", {kWaveformSawtooth, 0, 1, -0.5f, 1}, 0.25f, 0.75f},
      {"phase shifts", {kWaveformSquare, 0, 1, 0.5f, 1}, 0.25f, -1},
      {"frequency scales", {kWaveformSawtooth, 0, 1, 0, 2}, 0.625f, 0.25f},
      {"frequency 0 sine", {kWaveformSine, 0, 1, 0.3f, 0}, 123.4f, 0},
      {"frequency 0 triangle", {kWaveformTriangle, 0, 1, 0.3f, 0}, 123.4f, -1},
      {"frequency 0 square", {kWaveformSquare, 0, 1, 0.3f, 0}, 123.4f, 1},
      {"frequency 0 sawtooth", {kWaveformSawtooth, 0, 1, 0.3f, 0}, 123.4f, 0},
      {"frequency 0 inverse sawtooth", {kWaveformInverseSawtooth, 0, 1, 0.3f, 0}, 123.4f, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_waveform(c.t, c.wave), c.expected) << c.what;
}

// The zero-based table the script bridge makes of a list: entries under 0..n, the last index in "n".
Ref<NSDictionary> scriptTable(std::initializer_list<float> entries) {
  auto table = NSMutableDictionary::dictionary();
  float index = 0;
  for (float entry : entries) {
    table->setObjectForKey(NSNumber::numberWithFloat(entry), NSNumber::numberWithFloat(index));
    index += 1;
  }
  // After the loop index equals the number of entries, so the last index is one less: {4, 5, 6}
  // stores 2 under "n". An empty list would store -1.
  table->setObjectForKey(NSNumber::numberWithFloat(index - 1), "n");
  return table;
}

// value is an id so that one table can hold arrays, dictionaries and nil.
struct Vec3Case {
  const char* what;
  id value;
  vec3_s expected;
};

TEST(GrTypes, VectorsFromEveryListShape) {
  // Short lists are padded with 0 and long ones cut after the third entry. A text entry zeroes
  // only its own place, so the 3 after "x" still lands in z. A dictionary without "n" gives all
  // zeros.
  const Vec3Case cases[] = {
      {"one entry", NSArray::arrayWithObjects({1.5}), {1.5f, 0, 0}},
      {"two entries", NSArray::arrayWithObjects({1, 2}), {1, 2, 0}},
      {"three entries", NSArray::arrayWithObjects({1, 2, 3}), {1, 2, 3}},
      {"extra entries ignored", NSArray::arrayWithObjects({1, 2, 3, 4}), {1, 2, 3}},
      {"script table of three", scriptTable({4, 5, 6}), {4, 5, 6}},
      {"script table of one", scriptTable({4}), {4, 0, 0}},
      {"a text entry reads as 0", NSArray::arrayWithObjects({1, "x", 3}), {1, 0, 3}},
      {"dictionary without n", NSDictionary::dictionaryWithEntries({{"x", 1}}), {0, 0, 0}},
      {"empty list", NSArray::array(), {0, 0, 0}},
      {"nil", nullptr, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const vec3_s v = vec3_from_array(c.value);
    EXPECT_EQ((std::array<float, 3>{v.x, v.y, v.z}), (std::array<float, 3>{c.expected.x, c.expected.y, c.expected.z}))
        << c.what;
  }
  // The two-field readers follow the same rules: a missing second entry reads as 0 and a third
  // entry, here 9, is ignored.
  const vec2_s v2 = vec2_from_array(NSArray::arrayWithObjects({7}));
  EXPECT_EQ((std::array<float, 2>{v2.x, v2.y}), (std::array<float, 2>{7, 0}));
  const vec2_s table2 = vec2_from_array(scriptTable({7, 8}));
  EXPECT_EQ((std::array<float, 2>{table2.x, table2.y}), (std::array<float, 2>{7, 8}));
  const texcoord_s t = texcoord_t_from_array(NSArray::arrayWithObjects({0.5, 0.25, 9}));
  EXPECT_EQ((std::array<float, 2>{t.s, t.t}), (std::array<float, 2>{0.5f, 0.25f}));
}

struct ColorCase {
  const char* what;
  id value;
  std::array<uint8_t, 4> expected;
};

TEST(GrTypes, ColoursTruncateAndHoldOutOfRangeChannels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A channel is scaled by 255 and cut, so 0.5 becomes 127.5 and then 127, and 0.999 becomes
  // 254.745 and then 254. The limits matter because converting a float outside the range of an
  // unsigned byte is undefined in C++; 1.004 would scale to 256.02. NaN has no nearest end and is
  // expected as 0.
  const ColorCase cases[] = {
      {"opaque by default", NSArray::arrayWithObjects({1, 0.5, 0}), {255, 127, 0, 255}},
      {"alpha from the fourth entry", NSArray::arrayWithObjects({1, 1, 1, 0.5}), {255, 255, 255, 127}},
      {"truncated, not rounded", NSArray::arrayWithObjects({0.999, 0.002, 0.5, 0.9999}), {254, 0, 127, 254}},
      {"negative held at 0", NSArray::arrayWithObjects({-0.5, -1000, 0, -0.001}), {0, 0, 0, 0}},
      {"above 1 held at 255", NSArray::arrayWithObjects({1.004, 1.5, 300, 2}), {255, 255, 255, 255}},
      {"NaN reads as 0", NSArray::arrayWithObjects({nan, 1, 1}), {0, 255, 255, 255}},
      {"script table", scriptTable({1, 0, 0.5}), {255, 0, 127, 255}},
      {"script table with alpha", scriptTable({0, 0, 0, 1}), {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    const rgba_s color = color_from_array(c.value);
    EXPECT_EQ((std::array<uint8_t, 4>{color.r, color.g, color.b, color.a}), c.expected) << c.what;
  }
}

}  // namespace
