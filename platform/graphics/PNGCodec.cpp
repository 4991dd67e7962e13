/*
 * Converts between PNG bytes and pixels through libpng's png_image structure. Reading is split:
 * the PNGReader constructor parses the header and sets ok_, then readRGBA fills a buffer that the
 * caller supplies, and decode joins both steps with a tightly packed one. The encoders prepare a
 * header with imageHeader and finish in writeImage, where failure becomes an empty vector. The
 * file methods wrap these in whole-file reads and writes.
 */
#include "platform/graphics/PNGCodec.h"

#include <png.h>

#include <cstdint>
#include <cstring>

#include "platform/graphics/ImageFile.h"

namespace {

std::vector<uint8_t> writeImage(png_image& image, const void* pixels, png_int_32 rowStride) {
  // The first call has no buffer and only works out the size needed; the second writes the file
  // and stores its actual length in size.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, rowStride, nullptr)) return {};
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, rowStride, nullptr)) return {};
  bytes.resize(size);
  return bytes;
}

png_image imageHeader(int width, int height, png_uint_32 format) {
  png_image image;
  // libpng expects the structure cleared and its version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = format;
  return image;
}

}  // namespace

// ---- reading ----

struct PNGReader::State {
  png_image image;
};

PNGReader::PNGReader(const uint8_t* bytes, size_t size) : state_(new State) {
  png_image& image = state_->image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // libpng keeps a pointer to the bytes instead of copying them, so they must stay alive until
  // readRGBA has run. Returning early leaves ok_ false.
  if (!PNGCodec::isPNG(bytes, size) || !png_image_begin_read_from_memory(&image, bytes, size)) return;
  ok_ = isAcceptableImageSize(image.width, image.height);
}

PNGReader::~PNGReader() {
  // Releases libpng's read state when the pixels were never fetched; after a finished read there
  // is nothing left to free.
  png_image_free(&state_->image);
  delete state_;
}

int PNGReader::width() const { return int(state_->image.width); }

int PNGReader::height() const { return int(state_->image.height); }

bool PNGReader::readRGBA(uint8_t* pixels, size_t bytesPerRow, AlphaLayout layout) {
  png_image& image = state_->image;
  // The lower bound keeps rows from overlapping, and the upper one lets the stride fit libpng's
  // signed 32-bit parameter.
  if (!ok_ || bytesPerRow < size_t(image.width) * 4 || bytesPerRow > size_t(INT32_MAX)) return false;
  // Finishing the read uses up libpng's state even when it fails, so a second call has to stop at
  // the check above.
  ok_ = false;
  // Set between the two read steps, this makes libpng convert whatever the file holds to 8-bit
  // RGBA.
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&image, nullptr, pixels, png_int_32(bytesPerRow), nullptr)) return false;
  if (layout == AlphaLayout::premultiplied) {
    for (png_uint_32 y = 0; y < image.height; ++y) premultiplyRGBARow(pixels + y * bytesPerRow, int(image.width));
  }
  return true;
}

// ---- the codec ----

bool PNGCodec::isPNG(const uint8_t* bytes, size_t size) {
  return bytes && size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

Ref<CGImage> PNGCodec::decode(const uint8_t* bytes, size_t size) {
  PNGReader reader(bytes, size);
  if (!reader.ok()) return nullptr;
  size_t stride = size_t(reader.width()) * 4;
  std::vector<uint8_t> rgba(stride * size_t(reader.height()));
  if (!reader.readRGBA(rgba.data(), stride, AlphaLayout::straight)) return nullptr;
  return CGImage::createWithRGBA(rgba.data(), reader.width(), reader.height(), stride, AlphaLayout::straight);
}

Ref<CGImage> PNGCodec::decodeFile(const std::string& path) {
  auto bytes = readImageFile(path);
  return bytes ? decode(bytes->data(), bytes->size()) : nullptr;
}

std::vector<uint8_t> PNGCodec::encode(const CGImage& image) {
  if (image.colorModel() == CGColorModel::grey) {
    png_image header = imageHeader(image.width(), image.height(), PNG_FORMAT_GRAY);
    std::vector<uint8_t> grey = image.pixelBytes();
    return writeImage(header, grey.data(), png_int_32(image.width()));
  }
  std::vector<uint8_t> rgba = image.rgbaBytes(AlphaLayout::straight);
  png_image header = imageHeader(image.width(), image.height(), PNG_FORMAT_RGBA);
  return writeImage(header, rgba.data(), png_int_32(image.width()) * 4);
}

std::vector<uint8_t> PNGCodec::encodeRGBA(const uint8_t* rgba, int width, int height, size_t bytesPerRow,
                                          AlphaLayout layout, RowOrder order) {
  if (!rgba || !isAcceptableImageSize(width, height) || bytesPerRow < size_t(width) * 4) return {};
  png_image header = imageHeader(width, height, PNG_FORMAT_RGBA);
  // libpng reads a negative stride as rows stored bottom first.
  png_int_32 sign = order == RowOrder::bottomFirst ? -1 : 1;
  if (layout == AlphaLayout::straight) return writeImage(header, rgba, sign * png_int_32(bytesPerRow));

  // PNG stores straight alpha. Each row is first packed into words unchanged, since it is already
  // premultiplied, and then divided by alpha on the way out.
  std::vector<uint32_t> words(static_cast<size_t>(width));
  std::vector<uint8_t> straight(size_t(width) * 4 * size_t(height));
  for (int y = 0; y < height; ++y) {
    rgbaRowToARGB32(rgba + size_t(y) * bytesPerRow, words.data(), width, AlphaLayout::premultiplied);
    argb32RowToRGBA(words.data(), &straight[size_t(y) * width * 4], width, AlphaLayout::straight);
  }
  // The converted rows keep their order in memory, so the sign still applies, now with a packed
  // stride.
  return writeImage(header, straight.data(), sign * png_int_32(width) * 4);
}

bool PNGCodec::writeRGBAFile(const std::string& path, const uint8_t* rgba, int width, int height,
                             size_t bytesPerRow, AlphaLayout layout, RowOrder order) {
  // A failed encode arrives as an empty vector, which writeImageFile turns into false without
  // touching the file.
  return writeImageFile(path, encodeRGBA(rgba, width, height, bytesPerRow, layout, order));
}
