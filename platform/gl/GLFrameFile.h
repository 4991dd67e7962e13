#pragma once
// Screenshots: a frame read back from GL written as a PNG file.

#include <string>

#include "platform/gl/GLFrame.h"

// Writes the frame as the screen shows it: opaque, whatever alpha blending left in the
// framebuffer. False when the frame is empty or the file cannot be written.
bool writeFramePNG(const GLFrame& frame, const std::string& path);
