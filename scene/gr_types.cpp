#include "scene/gr_types.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/SettingsList.h"

namespace {

// The numbers of a settings list in either of its shapes. Readers take at most four entries;
// entries that are not numbers read as 0.
class SettingsNumbers {
 public:
  explicit SettingsNumbers(const id& value) : list_(value) {}

  size_t count() const { return std::min<NSUInteger>(list_.count(), 4); }

  float at(size_t index) const {
    const auto number = index < count() ? castRef<NSNumber>(list_.objectAtIndex(index)) : nullptr;
    return number ? number->floatValue() : 0;
  }

 private:
  SettingsList list_;
};

// One colour channel: value × 255 truncated. Outside 0..1 it is held to the nearest end (and NaN
// reads as 0), since converting a negative or oversized float to a byte is undefined.
uint8_t colorChannel(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint8_t>(scaled);
}

}  // namespace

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

float eval_waveform(float t, const waveform_s& w) {
  const float x = (t + w.phase) * w.frequency;
  const float f = x - std::floor(x);
  float v;
  switch (w.type) {
    case kWaveformSine:
      // 2f in single precision, the sine of it times pi in double precision.
      v = static_cast<float>(std::sin(static_cast<double>(2.0f * f) * 3.141592653589793));
      break;
    case kWaveformTriangle:
      v = f < 0.5f ? 4.0f * f - 1.0f : 3.0f - 4.0f * f;
      break;
    case kWaveformSquare:
      v = f < 0.5f ? 1.0f : -1.0f;
      break;
    case kWaveformSawtooth:
    case 6:
      v = f;
      break;
    case kWaveformInverseSawtooth:
      v = 1.0f - f;
      break;
    default:
      return 0;
  }
  return w.base + w.amplitude * v;
}

vec3_s vec3_from_array(const id& value) {
  const SettingsNumbers numbers(value);
  return {numbers.at(0), numbers.at(1), numbers.at(2)};
}

vec2_s vec2_from_array(const id& value) {
  const SettingsNumbers numbers(value);
  return {numbers.at(0), numbers.at(1)};
}

texcoord_s texcoord_t_from_array(const id& value) {
  const SettingsNumbers numbers(value);
  return {numbers.at(0), numbers.at(1)};
}

rgba_s color_from_array(const id& value) {
  const SettingsNumbers numbers(value);
  return {colorChannel(numbers.at(0)), colorChannel(numbers.at(1)), colorChannel(numbers.at(2)),
          numbers.count() > 3 ? colorChannel(numbers.at(3)) : uint8_t{255}};
}
