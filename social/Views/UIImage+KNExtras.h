#pragma once
// The library's image helpers: scaling (upright, aspect kept and centred, or stretched), an alpha
// copy, the two encodings, and how the library loads its own images by name.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/graphics/UIImage.h"

class Class;

// Upright whatever the orientation (the mirrored ones draw as stored), fitted inside and centred.
Ref<UIImage> imageScaledToSize(const UIImage& image, CGSize size);
Ref<UIImage> imageScaledToSizeWithoutRotation(const UIImage& image, CGSize size);
Ref<UIImage> imageWithAlpha(const UIImage& image, CGFloat alpha);
std::vector<uint8_t> jpegRepresentationWithQuality(const UIImage& image, CGFloat quality);
inline std::vector<uint8_t> jpegRepresentation(const UIImage& image) { return jpegRepresentationWithQuality(image, 1.0f); }
std::vector<uint8_t> pngRepresentation(const UIImage& image);

// The themed lookup with the class's bundle as hint.
Ref<UIImage> libraryImageNamed(std::string_view name, const Class* cls);
