/*
 * Turns image files, images, views and strings into OpenGL textures and keeps those from files and
 * UIImages in two class-wide caches. Pixels are padded to powers of two, uploaded, and described
 * by a texture_s record. Several textures can share one record: its refCount decides when the GL
 * name is deleted and the memory total reduced. For a padded texture, bind loads a texture matrix
 * that maps 0 to 1 onto the image part, and unbind must follow to reset it. Uploading, binding and
 * the last release call GL, so they need the context current.
 */
#include "scene/BBHTexture.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageFile.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHRegionTexture.h"
#include "scene/BBHViewSnapshot.h"

namespace {

// ---- class-level state ----

struct TextureClassState {
  // Declared first so that it outlives the textures the caches let go at exit.
  Ref<NSCountedSet> loadedTextureNames;
  // Counts four bytes for each padded pixel, whatever layout was uploaded: a 100 x 50 image pads
  // to 128 x 64 and adds 32768. makeRecord adds and releaseRecord subtracts by the same formula,
  // and the two must stay in step.
  int64_t textureMemoryUsed = 0;
  // Keyed by the path text as given. The pixel format is not part of the key, so a later request
  // for the same path gets the texture already loaded.
  std::unordered_map<std::string, Ref<BBHTexture>> filepathToTextureLookup;
  // The image is held too, so that its identity cannot pass to a new image while cached.
  std::unordered_map<const UIImage*, std::pair<Ref<UIImage>, Ref<BBHTexture>>> imageToTextureLookup;
};

TextureClassState& classState() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static TextureClassState state;
  return state;
}

NSCountedSet& loadedTextureNames() {
  auto& names = classState().loadedTextureNames;
  // Made on first use, so callers can take a reference without a null check.
  if (!names) names = NSCountedSet::set();
  return *names;
}

// ---- uploads ----

int32_t powerOfTwoAtLeast(int32_t n) {
  // Subtracting 1 first lets an exact power stay as it is: 64 becomes 63, fills to 63 and returns
  // 64, while 100 becomes 99, fills to 127 and returns 128. Zero wraps to all ones and back, and
  // returns 0.
  uint32_t m = static_cast<uint32_t>(n) - 1;
  // Each shift doubles the run of ones below the highest set bit, so five of them cover 32 bits.
  m |= m >> 1;
  m |= m >> 2;
  m |= m >> 4;
  m |= m >> 8;
  m |= m >> 16;
  return static_cast<int32_t>(m + 1);
}

// Keeps the top four bits of each channel, red in the highest nibble and alpha in the lowest, as
// GL_UNSIGNED_SHORT_4_4_4_4 expects. The bytes FF 80 00 FF become F80F.
std::vector<uint8_t> toRGBAShorts(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> shorts(rgba.size() / 2);
  auto* out = reinterpret_cast<uint16_t*>(shorts.data());
  for (size_t i = 0, j = 0; i + 3 < rgba.size(); i += 4, ++j) {
    out[j] = static_cast<uint16_t>((rgba[i] >> 4) << 12 | (rgba[i + 1] >> 4) << 8 | (rgba[i + 2] >> 4) << 4 |
                                   (rgba[i + 3] >> 4));
  }
  return shorts;
}

// Drops the alpha byte of each pixel. The colours stay premultiplied, so a transparent pixel ends
// up black.
std::vector<uint8_t> toRGBBytes(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return rgb;
}

// Image textures set the environment mode and repeat wrapping as well. String textures set just
// the minification filter and leave the rest at what GL has.
enum class UploadParameters { all, minificationOnly };

// A new texture name holding the pixels at the padded size, bound on the 2D target.
GLuint upload(int32_t potWidth, int32_t potHeight, GLenum format, GLenum type, const void* pixels,
              UploadParameters parameters) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  if (parameters == UploadParameters::all) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // GL's default minification filter needs mipmaps. Only level 0 is uploaded here, so with that
  // default the texture would be incomplete and not sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  if (parameters == UploadParameters::all) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  // Rows are tightly packed: a narrow grey or 16-bit texture is not a multiple of 4 bytes wide.
  GLint alignment = 4;
  // The alignment is global GL state, so the caller's value is read here and put back after the
  // upload.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), potWidth, potHeight, 0, format, type, pixels);
  // An error is logged but does not stop the caller, who gets the name either way.
  const GLenum error = glGetError();
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  if (error != GL_NO_ERROR) NSLog("glError %X", static_cast<unsigned>(error));
  return name;
}

// Premultiplied RGBA, top row first, the image in the top-left corner of its padded size.
struct PaddedPixels {
  // width and height measure the image, potWidth and potHeight the buffer: rgba holds potWidth ×
  // potHeight × 4 bytes.
  int32_t width = 0, height = 0, potWidth = 0, potHeight = 0;
  std::vector<uint8_t> rgba;
};

// A PNG file decoded once, straight into the upload layout; nothing when it is no PNG or does not
// decode, or when it pads too large (the general path says why).
std::optional<PaddedPixels> paddedPNG(const std::vector<uint8_t>& file) {
  PNGReader reader(file.data(), file.size());
  if (!reader.ok()) return std::nullopt;
  PaddedPixels padded{reader.width(), reader.height(), powerOfTwoAtLeast(reader.width()),
                      powerOfTwoAtLeast(reader.height()), {}};
  // Checked before the buffer is allocated, so a header with huge dimensions costs no memory.
  if (!isAcceptableImageSize(padded.potWidth, padded.potHeight)) return std::nullopt;
  // Zeros make the padding transparent black, and the reader then overwrites just the image's
  // part.
  padded.rgba.assign(size_t(padded.potWidth) * size_t(padded.potHeight) * 4, 0);
  // The row stride is that of the padded width, so an image 48 wide in a buffer 64 wide leaves the
  // last 16 pixels of its rows untouched.
  if (!reader.readRGBA(padded.rgba.data(), size_t(padded.potWidth) * 4, AlphaLayout::premultiplied)) {
    return std::nullopt;
  }
  return padded;
}

// The pixels in the layout the options ask for.
GLuint uploadPadded(const PaddedPixels& padded, int32_t options) {
  // Odd options are taken first and give 8-bit RGBA. After that kRGBAShorts gives 16-bit RGBA, and
  // whatever remains is uploaded as RGB without alpha.
  if (options % 2 != 0) {
    return upload(padded.potWidth, padded.potHeight, GL_RGBA, GL_UNSIGNED_BYTE, padded.rgba.data(),
                  UploadParameters::all);
  }
  if (options == BBHTexture::kRGBAShorts) {
    const auto shorts = toRGBAShorts(padded.rgba);
    return upload(padded.potWidth, padded.potHeight, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, shorts.data(),
                  UploadParameters::all);
  }
  const auto rgb = toRGBBytes(padded.rgba);
  return upload(padded.potWidth, padded.potHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data(), UploadParameters::all);
}

std::shared_ptr<texture_s> makeRecord(GLuint name, int32_t width, int32_t height, int32_t potWidth,
                                      int32_t potHeight) {
  // A record without a GL name takes no texture memory. releaseRecord makes the same test before
  // it subtracts.
  if (name) classState().textureMemoryUsed += int64_t{potWidth} * potHeight * 4;
  // The final 1 is the refCount, held by the texture that adopts the record. Sharing it further
  // goes through shareRecordOf, which raises the count.
  return std::make_shared<texture_s>(texture_s{name, GL_TEXTURE_2D, width, height, potWidth, potHeight, 1});
}

// ---- settings ----

// "region": x, y, width, height, as a list or as the script bridge's zero-based table.
CGRect regionFromSettings(const id& value) {
  // Entries that are missing or not numbers stay 0.
  float numbers[4] = {0, 0, 0, 0};
  const auto array = castRef<NSArray>(value);
  const auto table = castRef<NSDictionary>(value);
  for (NSUInteger i = 0; i < 4; ++i) {
    id entry;
    if (array && i < array->count()) entry = array->objectAtIndex(i);
    // The table's keys are the numbers 0 to 3, so the index is wrapped in an NSNumber for the
    // lookup.
    if (table) entry = table->objectForKey(id(NSNumber::numberWithUnsignedLong(i)));
    if (auto number = castRef<NSNumber>(entry)) numbers[i] = number->floatValue();
  }
  return CGRectMake(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// "nearest" in upper or lower case gives GL_NEAREST. Another word, or a value that is no string,
// gives GL_LINEAR.
GLenum filterFromSettings(const id& value) {
  const auto word = castRef<NSString>(value);
  if (word && word->caseInsensitiveCompare(NSString::stringWithUTF8String("nearest").get()) == NSOrderedSame) {
    return GL_NEAREST;
  }
  return GL_LINEAR;
}

}  // namespace

// ---- class operations ----

Ref<BBHTexture> BBHTexture::textureWithSettings(const Ref<NSDictionary>& settings) {
  if (!settings) return nullptr;
  const auto texture = textureFromFilePixelFormat(castRef<NSString>(settings->objectForKey("filepath")), GL_UNSIGNED_BYTE);
  if (!texture) return nullptr;
  // Returns before the filter keys are read, so mag_filter and min_filter have no effect on a
  // region made here.
  if (id region = settings->objectForKey("region")) return texture->textureForRegion(regionFromSettings(region));
  // The cached texture is shared, so the latest settings decide the filtering of every user.
  texture->setMagFilter(GL_LINEAR);
  texture->setMinFilter(GL_LINEAR);
  if (id filter = settings->objectForKey("mag_filter")) texture->setMagFilter(filterFromSettings(filter));
  if (id filter = settings->objectForKey("min_filter")) texture->setMinFilter(filterFromSettings(filter));
  return texture;
}

Ref<BBHTexture> BBHTexture::textureFromFilePixelFormat(const Ref<NSString>& path, GLenum pixelFormat) {
  auto& lookup = classState().filepathToTextureLookup;
  // A null path shares the key of an empty one.
  const std::string key = path ? path->utf8() : std::string();
  if (auto found = lookup.find(key); found != lookup.end()) return found->second;
  const auto texture =
      createWithContentsOfFileOptions(path, pixelFormat == GL_UNSIGNED_SHORT_4_4_4_4 ? kRGBAShorts : kRGBABytes);
  // A failed load is not remembered, so the next request for the path tries the file again.
  if (texture) lookup.emplace(key, texture);
  return texture;
}

Ref<BBHTexture> BBHTexture::textureFromImage(const Ref<UIImage>& image) {
  auto& lookup = classState().imageToTextureLookup;
  // The lookup goes by the image object's address, so two images with equal pixels get two
  // textures.
  if (auto found = lookup.find(image.get()); found != lookup.end()) return found->second.second;
  const auto texture = createWithImageOptions(image, kRGBABytes);
  if (texture) lookup.emplace(image.get(), std::pair{image, texture});
  return texture;
}

Ref<BBHTexture> BBHTexture::textureFromCGImage(const Ref<CGImage>& image) {
  // Not cached: each call uploads a new texture, and its lifetime is up to the caller.
  return createWithCGImageOptions(image, kRGBABytes);
}

Ref<BBHTexture> BBHTexture::textureFromStringFont(const Ref<NSString>& string, const Ref<UIFont>& font) {
  const auto texture = makeRef<BBHTexture>();
  const std::string_view text = string ? std::string_view(string->utf8()) : std::string_view();
  const CGSize size = font ? UIStringDrawing::sizeWithFont(text, *font) : CGSizeMake(0, 0);
  const auto width = static_cast<int32_t>(size.width);
  // The fraction is cut off, so a measured width of 37.6 gives 37, which pads to 64.
  const auto height = static_cast<int32_t>(size.height);
  const int32_t potWidth = powerOfTwoAtLeast(width), potHeight = powerOfTwoAtLeast(height);
  GLuint name = 0;
  // If no bitmap can be made the name stays 0, and the texture still carries the measured size.
  if (const auto bitmap = CGContext::createBitmap(potWidth, potHeight, CGColorModel::grey, CGOrigin::topLeft)) {
    bitmap->setGrayFillColor(1, 1);
    UIStringDrawing::drawInRect(*bitmap, text, CGRectMake(0, 0, float(width), float(height)), *font,
                                UILineBreakMode::wordWrap, UITextAlignment::center);
    const std::vector<uint8_t> grey = bitmap->pixelBytes();
    // Luminance holds a single byte per pixel and samples with an alpha of 1, so white glyphs on
    // black suit additive drawing, where black adds nothing.
    name = upload(potWidth, potHeight, GL_LUMINANCE, GL_UNSIGNED_BYTE, grey.data(), UploadParameters::minificationOnly);
  }
  texture->adoptRecord(makeRecord(name, width, height, potWidth, potHeight));
  return texture;
}

void BBHTexture::clearCachedTextures() {
  // Moved out first: a texture let go here must not find the caches half emptied.
  auto files = std::move(classState().filepathToTextureLookup);
  auto images = std::move(classState().imageToTextureLookup);
  // A moved-from map is valid but its content is unspecified, so clearing makes both surely empty.
  // The textures themselves are let go when the two locals end, and those still held elsewhere
  // live on.
  classState().filepathToTextureLookup.clear();
  classState().imageToTextureLookup.clear();
}

Ref<NSCountedSet> BBHTexture::loadedTextureFileNames() {
  // Called for its side effect: it creates the set, so the return value is not null even before
  // the first load. The caller gets the live set, not a copy.
  loadedTextureNames();
  return classState().loadedTextureNames;
}

int64_t BBHTexture::textureMemoryUsed() { return classState().textureMemoryUsed; }

// ---- making ----

BBHTexture::BBHTexture() = default;

Ref<BBHTexture> BBHTexture::createWithContentsOfFileOptions(const Ref<NSString>& path, int32_t options) {
  const auto file = path ? readImageFile(path->utf8()) : std::nullopt;
  std::optional<PaddedPixels> png = file ? paddedPNG(*file) : std::nullopt;
  // The general decoder runs only when the PNG path gave nothing, which covers other formats as
  // well as a PNG that was refused for its size.
  const auto image = file && !png ? UIImage::imageWithData(*file) : nullptr;
  if (!png && !image) {
    NSLog("ERROR loading: %@", path);
    return nullptr;
  }
  const auto texture = makeRef<BBHTexture>();
  texture->filepath_ = NSString::stringWithString(path);
  loadedTextureNames().addObject(id(path->lastPathComponent()));
  // Marks that this object added its name to the set, so that the destructor takes it out once. A
  // texture that merely copies filepath_ through shareRecordOf leaves the flag alone.
  texture->countsLoadedName_ = true;
  if (png) {
    texture->adoptRecord(makeRecord(uploadPadded(*png, options), png->width, png->height, png->potWidth, png->potHeight));
    return texture;
  }
  // On failure the local reference is the last one, so the destructor runs and takes the counted
  // name back out.
  return texture->setupFromCGImageOptions(image->cgImage().get(), options) ? texture : nullptr;
}

Ref<BBHTexture> BBHTexture::createWithImageOptions(const Ref<UIImage>& image, int32_t options) {
  const auto texture = makeRef<BBHTexture>();
  // A null image is not a failure here: setup gives the texture an empty record and returns true,
  // so the caller gets a texture of size 0 x 0. Null comes back only when the padded size is
  // refused.
  return texture->setupFromCGImageOptions(image ? image->cgImage().get() : nullptr, options) ? texture : nullptr;
}

Ref<BBHTexture> BBHTexture::createWithCGImageOptions(const Ref<CGImage>& image, int32_t options) {
  const auto texture = makeRef<BBHTexture>();
  return texture->setupFromCGImageOptions(image.get(), options) ? texture : nullptr;
}

Ref<BBHTexture> BBHTexture::createWithContentsOfView(const id& view) {
  BBHViewSnapshot* snapshot = BBHViewSnapshot::shared();
  // Without a snapshot helper or a view the image is null, and the result is again an empty
  // texture.
  return createWithCGImageOptions(snapshot && view ? snapshot->imageFromView(view) : nullptr, kRGBABytes);
}

BBHTexture::~BBHTexture() {
  // Must run before filepath_ goes, and with the same last path component that was added at load
  // time.
  if (countsLoadedName_) loadedTextureNames().removeObject(id(filepath_->lastPathComponent()));
  releaseRecord();
}

bool BBHTexture::setupFromCGImageOptions(const CGImage* image, int32_t options) {
  if (!image) {
    NSLog("nil texture!");
    // GL name 0 and zero sizes: bind then selects GL's default texture, and releasing the record
    // deletes nothing.
    adoptRecord(makeRecord(0, 0, 0, 0, 0));
    return true;
  }
  const int32_t width = image->width(), height = image->height();
  const int32_t potWidth = powerOfTwoAtLeast(width), potHeight = powerOfTwoAtLeast(height);
  // Top-left corner in a y-up space: the image's top row becomes the first row uploaded.
  const auto bitmap = CGContext::createBitmap(potWidth, potHeight, CGColorModel::rgba);
  // An image inside the bitmap limit can still pad past it (9000 x 4100 becomes 16384 x 8192).
  if (!bitmap) {
    NSLog("texture refused: %d x %d pads to %d x %d, larger than a bitmap may be", width, height, potWidth,
          potHeight);
    return false;
  }
  // y counts upwards here, so the image is moved up by the padding: one 48 high in a bitmap 64
  // high is drawn from y = 16 and touches the top edge.
  bitmap->drawImage(CGRectMake(0, float(potHeight - height), float(width), float(height)), *image);
  const PaddedPixels padded{width, height, potWidth, potHeight, bitmap->pixelBytes()};
  adoptRecord(makeRecord(uploadPadded(padded, options), width, height, potWidth, potHeight));
  return true;
}

Ref<BBHRegionTexture> BBHTexture::textureForRegion(CGRect region) {
  const auto texture = makeRef<BBHRegionTexture>(*this);
  texture->setRegion(region);
  return texture;
}

void BBHTexture::shareRecordOf(const BBHTexture& texture) {
  filepath_ = texture.filepath_ ? NSString::stringWithString(texture.filepath_) : nullptr;
  // Raised before adoptRecord, which first releases the record this object holds. If both are the
  // same record, the count then cannot fall to 0 and delete the GL name in between.
  if (texture.texture_) ++texture.texture_->refCount;
  adoptRecord(texture.texture_);
}

// Takes over a reference that is already counted: a new record arrives with a count of 1, and a
// shared one was raised by the caller.
void BBHTexture::adoptRecord(std::shared_ptr<texture_s> record) {
  releaseRecord();
  texture_ = std::move(record);
}

void BBHTexture::releaseRecord() {
  if (!texture_) return;
  // This count, not the shared_ptr, decides when the GL name goes. The shared_ptr frees just the
  // struct.
  if (--texture_->refCount < 1) {
    if (texture_->glName) {
      glDeleteTextures(1, &texture_->glName);
      classState().textureMemoryUsed -= int64_t{texture_->potWidth} * texture_->potHeight * 4;
    }
  }
  texture_.reset();
}

// ---- drawing ----

bool BBHTexture::isPadded() const {
  return texture_ && (texture_->width != texture_->potWidth || texture_->height != texture_->potHeight);
}

void BBHTexture::bind() {
  if (!texture_) return;
  glEnable(static_cast<GLenum>(texture_->target));
  glBindTexture(static_cast<GLenum>(texture_->target), texture_->glName);
  // Filters are GL state of the texture name, while minFilter_ and magFilter_ belong to this
  // object. Objects sharing a record can differ, so both are set again on each bind.
  glTexParameteri(static_cast<GLenum>(texture_->target), GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter_));
  glTexParameteri(static_cast<GLenum>(texture_->target), GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter_));
  if (!isPadded()) return;
  // s samples ((width − 1) × s + 1) / potWidth, t likewise. Written as an offset before the
  // scale, the same mapping holds for a side of one pixel, where the scale is 0.
  const auto potWidth = float(texture_->potWidth), potHeight = float(texture_->potHeight);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // GL applies the call nearest the draw first, so coordinates are scaled and then shifted. For an
  // image 48 wide in 64, s = 0 gives 1/64 and s = 1 gives 47/64 + 1/64 = 48/64.
  glTranslatef(1.0f / potWidth, 1.0f / potHeight, 0);
  glScalef(float(texture_->width - 1) / potWidth, float(texture_->height - 1) / potHeight, 1);
  // Goes back to the modelview matrix, so that transforms issued after bind do not land in the
  // texture matrix.
  glMatrixMode(GL_MODELVIEW);
}

void BBHTexture::unbind() {
  // Without this reset the matrix would carry over to the next texture: bind returns early for an
  // unpadded one and does not load an identity itself.
  if (!isPadded()) return;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

// ---- measures ----

vec2_s BBHTexture::size() const {
  // The image's own size without padding, so quads sized from it keep the picture's proportions. A
  // texture without a record measures 0 x 0.
  return texture_ ? make_vec2(float(texture_->width), float(texture_->height)) : make_vec2(0, 0);
}

float BBHTexture::width() const { return size().x; }

float BBHTexture::height() const { return size().y; }

std::string BBHTexture::description() const {
  const vec2_s imageSize = size();
  return formatString("<BBHTexture: size = %d, %d >", static_cast<int32_t>(imageSize.x), static_cast<int32_t>(imageSize.y));
}

// Makes the class callable by selector name. The strings are what such callers use, so a method
// renamed in C++ has to keep its string here.
BOPBOP_REGISTER(BBHTexture) {
  using T = BBHTexture;
  cls.classMethod<&T::textureWithSettings>("textureWithSettings:");
  cls.classMethod<&T::textureFromFilePixelFormat>("textureFromFile:pixelFormat:");
  cls.classMethod<&T::textureFromImage>("textureFromImage:");
  cls.classMethod<&T::textureFromCGImage>("textureFromCGImage:");
  cls.classMethod<&T::textureFromStringFont>("textureFromString:font:");
  cls.classMethod<&T::clearCachedTextures>("clearCachedTextures");
  cls.classMethod<&T::loadedTextureFileNames>("loadedTextureFileNames");
  cls.classMethod<&T::textureMemoryUsed>("textureMemoryUsed");
  cls.method<&T::bind>("bind");
  cls.method<&T::unbind>("unbind");
  cls.property<&T::size>("size");
  cls.property<&T::width>("width");
  cls.property<&T::height>("height");
  cls.property<&T::filepath>("filepath", {.storage = PropertyStorage::Copy});
}
