/*
 * Turns JPEG bytes into RGBA bitmaps and bitmaps into JPEG bytes through libjpeg, carrying the
 * EXIF orientation both ways. The public decode and encode own the libjpeg struct, the error
 * record and the buffers, and install the error callbacks before handing everything to decodeInto
 * or encodeInto, which run the library calls in the order it demands. A library error jumps back
 * into that helper, which returns false, and the public method then destroys the struct as it does
 * after success. The orientation travels in an APP1 marker, parsed and built here as a minimal
 * TIFF block.
 */
#include "platform/graphics/JPEGCodec.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr long kMaxDecoderMemory = 512L << 20;
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// libjpeg reports errors through a callback that must not return: we jump back to the call.
struct ErrorJump {
  // Must stay the first member: jumpOnError casts the address of this manager back to the whole
  // ErrorJump.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }
// Takes the place of libjpeg's default, which prints messages to stderr.
void stayQuiet(j_common_ptr) {}

// Has to run before the struct is created, since creation itself can report an error.
// jpeg_std_error fills in all the callbacks, so the two replacements come after it.
void installErrorJump(ErrorJump& error, jpeg_common_struct& info) {
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jumpOnError;
  error.manager.output_message = stayQuiet;
}

// ---- EXIF orientation --------------------------------------------------------------------------

struct TIFFReader {
  const uint8_t* data;
  size_t size;
  bool bigEndian;
  // Subtracting from size, rather than adding to offset, keeps a huge offset from wrapping round.
  // With size 26, offset 26 and count 2 the test is 2 <= 0, so false.
  bool has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
  // Checks no bounds itself; the caller must have covered the range. The bytes 0x12 0x01 read as
  // 0x0112 in little-endian order and as 0x1201 in big-endian order.
  uint32_t read16(size_t offset) const {
    return bigEndian ? uint32_t(data[offset]) << 8 | data[offset + 1] : uint32_t(data[offset + 1]) << 8 | data[offset];
  }
  uint32_t read32(size_t offset) const {
    return bigEndian ? read16(offset) << 16 | read16(offset + 2) : read16(offset + 2) << 16 | read16(offset);
  }
};

// Falls back to 1 for anything malformed or absent, so a damaged tag costs the orientation but not
// the picture.
int orientationFromExif(const uint8_t* data, size_t size) {
  if (size < 6 + 8 || !std::equal(kExifHeader, kExifHeader + 6, data)) return 1;
  // Offsets in the block count from the TIFF header, so the reader starts after the six
  // identifying bytes.
  TIFFReader tiff{data + 6, size - 6, data[6] == 'M'};
  if ((data[6] != 'I' && data[6] != 'M') || data[7] != data[6] || tiff.read16(2) != 42) return 1;
  size_t directory = tiff.read32(4);
  if (!tiff.has(directory, 2)) return 1;
  uint32_t entries = tiff.read16(directory);
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow a 2-byte count: with the directory at 8, entry 0 starts at 10 and
    // entry 1 at 22.
    size_t entry = directory + 2 + size_t(i) * 12;
    // The entry count comes from the file, so each entry is checked against the real size before
    // it is read.
    if (!tiff.has(entry, 12)) return 1;
    if (tiff.read16(entry) == 0x0112 && tiff.read16(entry + 2) == 3) {
      // A SHORT is stored in the entry itself, in the first two of its four value bytes, whichever
      // byte order the file uses.
      uint32_t value = tiff.read16(entry + 8);
      return value >= 1 && value <= 8 ? int(value) : 1;
    }
  }
  return 1;
}

std::vector<uint8_t> exifWithOrientation(int orientation) {
  // "Exif\0\0", a little-endian TIFF header, one directory holding one SHORT entry.
  std::vector<uint8_t> exif(kExifHeader, kExifHeader + 6);
  // The 8 is the directory's offset, just past this header. The block takes 8 + 2 + 12 + 4 = 26
  // bytes, or 32 with the prefix.
  const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,       1, 0,  // one entry
                          0x12, 0x01, 3, 0, 1, 0, 0, 0,            // orientation, SHORT, count 1
                          uint8_t(orientation), 0, 0, 0,  0, 0, 0, 0};  // value; no next directory
  exif.insert(exif.end(), tiff, tiff + sizeof tiff);
  return exif;
}

// ---- decoding ----------------------------------------------------------------------------------

// Everything with a destructor lives in the caller, so the error jump skips none.
bool decodeInto(jpeg_decompress_struct& info, ErrorJump& error, const uint8_t* bytes, size_t size,
                std::vector<uint8_t>& rgba, int& orientation) {
  // Returns 0 when first called and 1 when jumpOnError lands here. The jump needs this stack frame
  // alive, so setjmp sits in the function that makes the libjpeg calls.
  if (setjmp(error.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  // Must precede jpeg_read_header, because libjpeg skips APP1 contents unless told to keep them.
  jpeg_save_markers(&info, kExifMarker, 0xffff);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return false;
  // Checked before libjpeg sizes its buffers (a progressive file buffers the whole picture).
  if (!isAcceptableImageSize(info.image_width, info.image_height)) return false;
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
    if (marker->marker == kExifMarker) orientation = orientationFromExif(marker->data, marker->data_length);
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  size_t stride = size_t(info.output_width) * 4;
  rgba.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, which therefore serves as both loop counter
    // and row index.
    JSAMPROW row = &rgba[stride * info.output_scanline];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

bool encodeInto(jpeg_compress_struct& info, ErrorJump& error, const CGImage& image, const std::vector<uint8_t>& pixels,
                int quality, const std::vector<uint8_t>& exif, unsigned char*& output, unsigned long& outputSize) {
  if (setjmp(error.jump)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &output, &outputSize);
  bool grey = image.colorModel() == CGColorModel::grey;
  info.image_width = JDIMENSION(image.width());
  info.image_height = JDIMENSION(image.height());
  info.input_components = grey ? 1 : 4;
  // The fourth byte of RGBX is ignored, which drops alpha while leaving the premultiplied colours
  // as they are.
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBX;
  // The defaults depend on the input colour space set above, and the quality call adjusts what
  // they set up, so this order matters.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // libjpeg accepts extra markers only after the start call and before the first scanline.
  if (!exif.empty()) jpeg_write_marker(&info, kExifMarker, exif.data(), unsigned(exif.size()));
  size_t stride = size_t(image.width()) * size_t(info.input_components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&pixels[stride * info.next_scanline]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

bool JPEGCodec::isJPEG(const uint8_t* bytes, size_t size) {
  return bytes && size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

DecodedJPEG JPEGCodec::decode(const uint8_t* bytes, size_t size) {
  DecodedJPEG result;
  if (!isJPEG(bytes, size)) return result;
  // Zeroed so that the output size read below is defined even when decoding fails before the
  // header is parsed.
  jpeg_decompress_struct info{};
  ErrorJump error;
  installErrorJump(error, *reinterpret_cast<jpeg_common_struct*>(&info));
  std::vector<uint8_t> rgba;
  int orientation = 1;
  bool decoded = decodeInto(info, error, bytes, size, rgba, orientation);
  int width = int(info.output_width), height = int(info.output_height);
  jpeg_destroy_decompress(&info);
  if (!decoded) return result;
  // The decoder fills alpha with 255, so straight and premultiplied values are the same here.
  result.image = CGImage::createWithRGBA(rgba.data(), width, height, size_t(width) * 4, AlphaLayout::premultiplied);
  result.exifOrientation = orientation;
  return result;
}

std::vector<uint8_t> JPEGCodec::encode(const CGImage& image, float quality, int exifOrientation) {
  // 0.9 becomes 90, and 0 becomes 1, the lowest quality on libjpeg's scale.
  int libjpegQuality = std::clamp(int(std::lround(quality * 100.0f)), 1, 100);
  std::vector<uint8_t> pixels = image.pixelBytes();
  std::vector<uint8_t> exif;
  if (exifOrientation >= 2 && exifOrientation <= 8) exif = exifWithOrientation(exifOrientation);
  jpeg_compress_struct info{};
  ErrorJump error;
  installErrorJump(error, *reinterpret_cast<jpeg_common_struct*>(&info));
  // A null pointer and zero size make jpeg_mem_dest allocate the buffer with malloc, hence
  // std::free rather than delete.
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  bool encoded = encodeInto(info, error, image, pixels, libjpegQuality, exif, output, outputSize);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes;
  if (encoded) bytes.assign(output, output + outputSize);
  std::free(output);
  return bytes;
}
