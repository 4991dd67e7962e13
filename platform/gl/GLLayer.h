#pragma once
// The drawable a view shows its OpenGL content on: a size in pixels and the colour format of its
// storage. Opaque and non-retained: what was drawn is not kept across presents, so every frame is
// drawn whole.

#include <cstdint>

#include "platform/runtime/NSObject.h"

class GLLayer : public NSObject {
 public:
  static constexpr int32_t kDefaultWidth = 320;
  static constexpr int32_t kDefaultHeight = 480;

  GLLayer(int32_t width = kDefaultWidth, int32_t height = kDefaultHeight) noexcept
      : width_(width), height_(height) {}

  int32_t width() const noexcept { return width_; }
  int32_t height() const noexcept { return height_; }
  void setSize(int32_t width, int32_t height) noexcept {
    width_ = width;
    height_ = height;
  }

 private:
  int32_t width_;
  int32_t height_;
};
