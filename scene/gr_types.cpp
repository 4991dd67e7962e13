#include "scene/gr_types.h"

#include <cmath>

vec2_s make_vec2(float x, float y) { return {x, y}; }

vec3_s make_vec3(float x, float y, float z) { return {x, y, z}; }

texcoord_s make_texcoord(float s, float t) { return {s, t}; }

rgba_s make_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }

vec3_s add_vec3(vec3_s a, vec3_s b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

float vec2_quick_dist_squared(const vec2_s& a, const vec2_s& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return dx * dx + dy * dy;
}

float vec2_distance(vec2_s a, vec2_s b) { return std::sqrt(vec2_quick_dist_squared(a, b)); }

float vec2_distance_to_vec3(vec2_s a, vec3_s b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy + b.z * b.z);
}

float vec3_length(vec3_s v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
