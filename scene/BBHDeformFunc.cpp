/*
 * Builds deform functions from settings and applies the vertex ones to a run of vertices. The two
 * factories turn a type name into a function number and fill params, whose meaning depends on that
 * number. applyToBufferCountTime evaluates the waveform once for the given time, then changes the
 * vertices in place, so each call needs undeformed vertices or the effects add up. Texture
 * functions leave the buffer untouched.
 */
#include "scene/BBHDeformFunc.h"

#include <algorithm>
#include <string_view>

#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/ShaderSettings.h"

namespace {

// A missing number reads as absent, so an axis or channel left out of the settings gets factor 0
// unless the caller passes another default.
float floatFor(const NSDictionary* settings, std::string_view key, float absent = 0) {
  const auto number = settingsNumber(settings, key);
  return number ? number->floatValue() : absent;
}

// A missing key gives false, and the comparison is exact, letter case included.
bool stringIs(const NSDictionary* settings, std::string_view key, std::string_view text) {
  const auto string = castRef<NSString>(settings->objectForKey(key));
  return string && string->utf8() == text;
}

int32_t waveformType(const NSDictionary* settings) {
  // The triangle wave has no name in settings.
  if (stringIs(settings, "waveForm", "sin")) return kWaveformSine;
  if (stringIs(settings, "waveForm", "square")) return kWaveformSquare;
  if (stringIs(settings, "waveForm", "sawtooth")) return kWaveformSawtooth;
  if (stringIs(settings, "waveForm", "inverseSawtooth")) return kWaveformInverseSawtooth;
  // An unknown or missing name gives 0, the same type a default-constructed deform has.
  return 0;
}

// A byte moved by the waveform, held to 0..255 so a bright pulse does not wrap to dark.
uint8_t shiftedByte(uint8_t byte, float by) { return static_cast<uint8_t>(std::clamp(float(byte) + by, 0.0f, 255.0f)); }

}  // namespace

Ref<BBHDeformFunc> BBHDeformFunc::vertexDeformWithSettings(const NSDictionary* settings) {
  auto deform = makeRef<BBHDeformFunc>();
  // Null settings still yield an object, one whose function is kNone, so callers need no null
  // check on the result.
  if (!settings) return deform;
  if (stringIs(settings, "type", "move")) deform->function = kMove;
  if (stringIs(settings, "type", "scale")) deform->function = kScale;
  if (stringIs(settings, "type", "color")) deform->function = kColor;
  deform->waveform = {waveformType(settings), floatFor(settings, "base"), floatFor(settings, "amplitude"),
                      floatFor(settings, "phase"), floatFor(settings, "frequency")};
  static constexpr std::string_view kColorKeys[] = {"r", "g", "b", "a"};
  static constexpr std::string_view kDirectionKeys[] = {"x", "y", "z"};
  // Both sets start at params[0], so the function must be chosen first. An unknown type also lands
  // in the else branch, but its numbers are not used when the deform is applied.
  if (deform->function == kColor) {
    for (size_t i = 0; i < std::size(kColorKeys); ++i) deform->params[i] = floatFor(settings, kColorKeys[i]);
  } else {
    for (size_t i = 0; i < std::size(kDirectionKeys); ++i) deform->params[i] = floatFor(settings, kDirectionKeys[i]);
  }
  return deform;
}

Ref<BBHDeformFunc> BBHDeformFunc::textureDeformWithSettings(const NSDictionary* settings) {
  auto deform = makeRef<BBHDeformFunc>();
  if (!settings) return deform;
  if (stringIs(settings, "type", "scrollTexture")) {
    deform->function = kTextureScroll;
    deform->params[0] = floatFor(settings, "x");
    deform->params[1] = floatFor(settings, "y");
    // Speed has its own slot, params[4], and defaults to 1 rather than 0.
    deform->params[4] = floatFor(settings, "speed", 1.0f);
  } else if (stringIs(settings, "type", "scaleTexture")) {
    deform->function = kTextureScale;
    deform->params[0] = floatFor(settings, "width");
    deform->params[1] = floatFor(settings, "height");
  }
  return deform;
}

void BBHDeformFunc::applyToBufferCountTime(vertex_s* buffer, uint32_t count, double time) {
  // One value serves the whole run, so the vertices move together rather than rippling.
  const float w = eval_waveform(float(time), waveform);
  switch (function) {
    case kMove:
      for (uint32_t i = 0; i < count; ++i) {
        vec3_s& p = buffer[i].position;
        // The factors are a direction: with w = 10 and params 1, 0, 0, a vertex at x = 100 goes to
        // 110 and keeps its y and z.
        p = {p.x + w * params[0], p.y + w * params[1], p.z + w * params[2]};
      }
      break;
    case kScale:
      for (uint32_t i = 0; i < count; ++i) {
        vec3_s& p = buffer[i].position;
        // Scales about the origin of the vertex coordinates. The waveform is the scale itself, not
        // a change to it, so w = 0 collapses the run to a single point.
        p = {p.x * (w * params[0]), p.y * (w * params[1]), p.z * (w * params[2])};
      }
      break;
    case kColor:
      for (uint32_t i = 0; i < count; ++i) {
        rgba_s& c = buffer[i].color;
        // A channel whose factor is 0 keeps its byte.
        c = {shiftedByte(c.r, w * params[0]), shiftedByte(c.g, w * params[1]), shiftedByte(c.b, w * params[2]),
             shiftedByte(c.a, w * params[3])};
      }
      break;
    default:
      break;
  }
}

BOPBOP_REGISTER(BBHDeformFunc) {
  cls.instanceVariable<&BBHDeformFunc::function>("function");
  cls.instanceVariable<&BBHDeformFunc::waveform>("waveform");
}
