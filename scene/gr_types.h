#pragma once
// The plain values of the scene graph and renderer, passed by value: vectors, texture
// coordinates, colours, vertices, waveforms and the texture record, with their makers and measures, the waveform's
// evaluation and the readers of these values from settings. All floats are single precision,
// colour channels unsigned bytes.
//
// vertex_s is also the memory layout handed to GL (texture coordinate, colour and position
// arrays with a 36-byte stride), so its layout is checked below.

#include <cstddef>
#include <cstdint>

#include "platform/runtime/NSObject.h"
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

// A periodic function of time: base + amplitude × wave(fraction of (t + phase) × frequency).
struct waveform_s {
  int32_t type;  // one of the kWaveform constants
  float base;
  float amplitude;
  float phase;
  float frequency;
};

// The GL texture behind a texture and every region texture cut from it; refCount counts them.
struct texture_s {
  uint32_t glName;
  int32_t target;
  int32_t width;
  int32_t height;
  int32_t potWidth;   // the uploaded size: the smallest powers of two at least width and height
  int32_t potHeight;
  int32_t refCount;
};

constexpr int32_t kWaveformSine = 1;
constexpr int32_t kWaveformTriangle = 2;
constexpr int32_t kWaveformSquare = 3;
constexpr int32_t kWaveformSawtooth = 4;
constexpr int32_t kWaveformInverseSawtooth = 5;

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
BOPBOP_STRUCT(waveform_s, int, float, float, float, float);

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

// ---- waveforms ----
// Any type outside 1..6 yields 0, not the base; 6 is a second sawtooth.
float eval_waveform(float t, const waveform_s& w);

// ---- readers of settings values ----
// A value is a list of numbers (NSArray), or the zero-based table the script bridge hands back
// for one: a dictionary with the entries under the integer keys 0..n and the last index under
// "n". Missing entries and entries that are not numbers read as 0.
vec3_s vec3_from_array(const id& value);
vec2_s vec2_from_array(const id& value);
texcoord_s texcoord_t_from_array(const id& value);
// Channels from 0..1 (alpha 1 when the list has only three entries), scaled by 255 and truncated;
// values outside 0..1 are held to the nearest end.
rgba_s color_from_array(const id& value);
