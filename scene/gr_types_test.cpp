#include "scene/gr_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

TEST(GrTypes, MakersFillFieldsInOrder) {
  const vec3_s v = make_vec3(1, 2, 3);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 2);
  EXPECT_EQ(v.z, 3);
  const rgba_s c = make_color(1, 2, 3, 4);
  EXPECT_EQ((std::array<uint8_t, 4>{c.r, c.g, c.b, c.a}), (std::array<uint8_t, 4>{1, 2, 3, 4}));
  const texcoord_s t = make_texcoord(0.25f, 0.75f);
  EXPECT_EQ(t.s, 0.25f);
  EXPECT_EQ(t.t, 0.75f);
  const vec3_s sum = add_vec3(make_vec3(1, -2, 0.5f), make_vec3(10, 20, 30));
  EXPECT_EQ(sum.x, 11);
  EXPECT_EQ(sum.y, 18);
  EXPECT_EQ(sum.z, 30.5f);
}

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
    const vec2_s b2 = make_vec2(c.b.x, c.b.y);
    EXPECT_FLOAT_EQ(vec2_quick_dist_squared(c.a, b2), c.squared);
    EXPECT_FLOAT_EQ(vec2_distance(c.a, b2), std::sqrt(c.squared));
    EXPECT_FLOAT_EQ(vec2_distance_to_vec3(c.a, c.b), c.toVec3);
  }
  EXPECT_FLOAT_EQ(vec3_length(make_vec3(2, 3, 6)), 7);
}

}  // namespace
