#pragma once
// For tests that compare the composed screen with a PNG in platform/ui/testdata: the share of
// pixels whose channels differ by more than 2, and the whole check.

#include <string>
#include <vector>

#include "platform/graphics/testing/GoldenImage.h"
#include "platform/ui/UICompositor.h"

// Pixels that differ by more than 2 in a channel, as a share of all pixels.
inline double differingShare(const GLFrame& frame, const std::vector<uint8_t>& rgba) {
  return differingShare(frame.rgba, rgba, size_t(frame.width * frame.height));
}

inline std::string goldenPath(const std::string& name) { return goldenFilePath("platform/ui/testdata", name); }

// The last composed screen against the golden file `name`.
inline void expectScreenMatchesGolden(UICompositor& compositor, const std::string& name) {
  const GLFrame frame = compositor.readFrame();
  expectRGBAMatchesGolden(frame.rgba, frame.width, frame.height, goldenPath(name),
                          [&](const std::string& path) { return compositor.writeScreenshot(path); });
}
