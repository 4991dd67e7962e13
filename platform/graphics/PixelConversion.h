#pragma once
// Conversions between Cairo's pixels (32-bit native-endian words, alpha in the top byte,
// premultiplied) and the byte layouts that leave this layer: RGBA with alpha last, and 8-bit
// grey. Each converts one row; callers walk the rows with their own strides.

#include <cstdint>

enum class AlphaLayout {
  premultiplied,  // colour already multiplied by alpha (what GL blending of our textures expects)
  straight,       // colour independent of alpha (what PNG files hold)
};

void argb32RowToRGBA(const uint32_t* in, uint8_t* out, int width, AlphaLayout layout);
void rgbaRowToARGB32(const uint8_t* in, uint32_t* out, int width, AlphaLayout layout);
// Opaque grey from RGB words, with integer weights that keep r = g = b = v exactly v.
// Straight RGBA to premultiplied, in place, rounding as rgbaRowToARGB32 does.
void premultiplyRGBARow(uint8_t* row, int width);
void argb32RowToGrey(const uint32_t* in, uint8_t* out, int width);
void greyRowToARGB32(const uint8_t* in, uint32_t* out, int width);

// Pixel counts above this are refused by every decoder and factory: a corrupt or hostile
// header must not make us allocate gigabytes.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
bool isAcceptableImageSize(int64_t width, int64_t height);
