#pragma once
// A deformation function of a shader: moves, scales or colours a run of vertices as a function of
// time. Meshes run them on their deformed copy before drawing.

#include <cstdint>

#include "platform/runtime/NSObject.h"
#include "scene/gr_types.h"

class BBHDeformFunc : public NSObject {
 public:
  virtual void applyToBufferCountTime(vertex_s* buffer, uint32_t count, double time) = 0;
};
