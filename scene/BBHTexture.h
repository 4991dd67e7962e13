#pragma once
// A GL texture made from an image file, an image object, a view's snapshot or a string, padded to
// power-of-two sizes; bind() sets a texture matrix that hides the padding. Textures of files and
// of image objects are cached so that each is uploaded once.
//
//   class operations · making · drawing · measures

#include <GLES/gl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSCountedSet.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "scene/gr_types.h"

class BBHRegionTexture;

class BBHTexture : public NSObject {
  BOPBOP_CLASS(BBHTexture, NSObject)

  // Upload layouts: any odd option is RGBA bytes, 2 is RGBA in 4-4-4-4 shorts, any other even
  // option RGB bytes without alpha.
  static constexpr int32_t kRGBABytes = 1;
  static constexpr int32_t kRGBAShorts = 2;
  static constexpr int32_t kRGBBytes = 0;

  // ---- class operations ----
  // From settings with "filepath" and optional "region", "mag_filter", "min_filter".
  static Ref<BBHTexture> textureWithSettings(const Ref<NSDictionary>& settings);
  // Cached per path; nil, and nothing cached, when the file cannot be made into a texture.
  static Ref<BBHTexture> textureFromFilePixelFormat(const Ref<NSString>& path, GLenum pixelFormat);
  // Cached per image object.
  static Ref<BBHTexture> textureFromImage(const Ref<UIImage>& image);
  static Ref<BBHTexture> textureFromCGImage(const Ref<CGImage>& image);
  // White text on black, as luminance.
  static Ref<BBHTexture> textureFromStringFont(const Ref<NSString>& string, const Ref<UIFont>& font);
  static void clearCachedTextures();
  // The last path components of the live textures loaded from files.
  static Ref<NSCountedSet> loadedTextureFileNames();
  // Bytes of the live uploads, 4 a padded pixel.
  static int64_t textureMemoryUsed();

  // ---- making ----
  // Linear filters, no record.
  BBHTexture();
  // Nil with a log line when the file is not an image; each maker answers nil, with a log line,
  // for an image whose padded size no bitmap can hold.
  static Ref<BBHTexture> createWithContentsOfFileOptions(const Ref<NSString>& path, int32_t options);
  static Ref<BBHTexture> createWithImageOptions(const Ref<UIImage>& image, int32_t options);
  static Ref<BBHTexture> createWithCGImageOptions(const Ref<CGImage>& image, int32_t options);
  // The snapshot of the installed BBHViewSnapshot.
  static Ref<BBHTexture> createWithContentsOfView(const id& view);
  ~BBHTexture() override;

  // False, with a log line and no record, when the padded bitmap cannot be made.
  bool setupFromCGImageOptions(const CGImage* image, int32_t options);
  Ref<BBHRegionTexture> textureForRegion(CGRect region);

  // ---- drawing ----
  virtual void bind();
  virtual void unbind();

  // ---- measures ----
  // The whole image's size, also for a region.
  vec2_s size() const;
  virtual float width() const;
  virtual float height() const;
  const Ref<NSString>& filepath() const noexcept { return filepath_; }
  const texture_s* texture() const noexcept { return texture_.get(); }
  GLenum magFilter() const noexcept { return magFilter_; }
  void setMagFilter(GLenum filter) noexcept { magFilter_ = filter; }
  GLenum minFilter() const noexcept { return minFilter_; }
  void setMinFilter(GLenum filter) noexcept { minFilter_ = filter; }
  std::string description() const override;

 protected:
  // A texture on the record of another (region textures).
  void shareRecordOf(const BBHTexture& texture);
  bool isPadded() const;

 private:
  void adoptRecord(std::shared_ptr<texture_s> record);
  void releaseRecord();

  Ref<NSString> filepath_;
  std::shared_ptr<texture_s> texture_;
  GLenum magFilter_ = GL_LINEAR;
  GLenum minFilter_ = GL_LINEAR;
  // Only the texture that added its file name to the loaded names takes it out again.
  bool countsLoadedName_ = false;
};
