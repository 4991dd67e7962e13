#pragma once
// The plain values of the scene graph and renderer, passed by value: vectors, texture
// coordinates, colours and vertices, with their makers and measures. All floats are single
// precision, colour channels unsigned bytes.
//
// vertex_s is also the memory layout handed to GL (texture coordinate, colour and position
// arrays with a 36-byte stride), so its layout is checked below.

#include <cstddef>
#include <cstdint>

#include "platform/runtime/TypeCode.h"

struct vec2_s {
  float x;
  float y;
};

struct vec3_s {
  float x;
  float y;
  float z;
};

// t = 0 is the top row of an image.
struct texcoord_s {
  float s;
  float t;
};

struct rgba_s {
  uint8_t r;
  uint8_t g;
  uint8_t b;
  uint8_t a;
};

// aux travels with the vertex through every copy; nothing draws from it.
struct vertex_s {
  texcoord_s texcoord;
  rgba_s color;
  vec3_s position;
  vec3_s aux;
};

static_assert(sizeof(vertex_s) == 36, "vertex_s is a 36-byte GL vertex");
static_assert(offsetof(vertex_s, texcoord) == 0);
static_assert(offsetof(vertex_s, color) == 8);
static_assert(offsetof(vertex_s, position) == 12);
static_assert(offsetof(vertex_s, aux) == 24);

// Type encodings for properties and values reached by name ("{vec3_s=fff}").
BOPBOP_STRUCT(vec2_s, float, float);
BOPBOP_STRUCT(vec3_s, float, float, float);
BOPBOP_STRUCT(texcoord_s, float, float);
BOPBOP_STRUCT(rgba_s, unsigned char, unsigned char, unsigned char, unsigned char);
BOPBOP_STRUCT(vertex_s, texcoord_s, rgba_s, vec3_s, vec3_s);

// ---- makers ----
vec2_s make_vec2(float x, float y);
vec3_s make_vec3(float x, float y, float z);
texcoord_s make_texcoord(float s, float t);
rgba_s make_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
vec3_s add_vec3(vec3_s a, vec3_s b);

// ---- measures ----
// The squared distance, for comparisons against a squared radius.
float vec2_quick_dist_squared(const vec2_s& a, const vec2_s& b);
float vec2_distance(vec2_s a, vec2_s b);
// The distance from the point (a.x, a.y, 0) to b.
float vec2_distance_to_vec3(vec2_s a, vec3_s b);
float vec3_length(vec3_s v);
