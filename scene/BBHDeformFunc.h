#pragma once
// A deformation function: a waveform of time that moves, scales or colours a run of vertices
// (functions 1, 2, 5), or, in a pass, scrolls or scales its texture (3, 4, read by the pass).
// Meshes run the vertex functions on their deformed copy before drawing.

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/runtime/NSObject.h"
#include "scene/gr_types.h"

class BBHDeformFunc : public NSObject {
  BOPBOP_CLASS(BBHDeformFunc, NSObject)

  static constexpr int32_t kNone = 0;
  static constexpr int32_t kMove = 1;
  static constexpr int32_t kScale = 2;
  static constexpr int32_t kTextureScroll = 3;
  static constexpr int32_t kTextureScale = 4;
  static constexpr int32_t kColor = 5;

  BBHDeformFunc() = default;
  // A shader's deform: "type" move, scale or color, "waveForm" and its numbers, and x, y, z (r, g,
  // b, a for color).
  static Ref<BBHDeformFunc> vertexDeformWithSettings(const NSDictionary* settings);
  // A pass's deform: "scrollTexture" (x, y, speed) or "scaleTexture" (width, height).
  static Ref<BBHDeformFunc> textureDeformWithSettings(const NSDictionary* settings);

  virtual void applyToBufferCountTime(vertex_s* buffer, uint32_t count, double time);

  // Open to the game session, which drives one shader's functions itself.
  int32_t function = kNone;
  waveform_s waveform{0, 0, 0, 0, 0};
  float params[10] = {};
};
