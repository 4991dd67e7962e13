#pragma once
// The platform's image picker on the desktop: no camera; the photo library is the desktop's file
// chooser (PhotoLibraryChooser), whose answer arrives on the run loop. Nothing is cropped, so
// the picked image is the original.

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIViewController.h"

class UIImagePickerController;

enum UIImagePickerControllerSourceType : int32_t {
  UIImagePickerControllerSourceTypePhotoLibrary = 0,
  UIImagePickerControllerSourceTypeCamera = 1,
  UIImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

// The key of the picked image's original in the editing information.
inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";

class UIImagePickerControllerDelegate {
 public:
  virtual ~UIImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingImageEditingInfo(UIImagePickerController* picker, UIImage* image,
                                                                     NSDictionary* editingInfo) = 0;
  virtual void imagePickerControllerDidCancel(UIImagePickerController*) {}
};

class UIImagePickerController : public UIViewController {
  BOPBOP_CLASS(UIImagePickerController, UIViewController)

  UIImagePickerController() = default;
  ~UIImagePickerController() override;

  // The camera never; the libraries while the desktop has a chooser.
  static bool isSourceTypeAvailable(int32_t sourceType);

  int32_t sourceType() const noexcept { return sourceType_; }
  void setSourceType(int32_t sourceType) noexcept { sourceType_ = sourceType; }
  bool allowsImageEditing() const noexcept { return allowsImageEditing_; }
  void setAllowsImageEditing(bool allows) noexcept { allowsImageEditing_ = allows; }
  id delegate() const { return delegate_.lock(); }  // not retained
  void setDelegate(const id& delegate) { delegate_ = delegate; }

  // Asks the chooser (when shown); the delegate hears the image, or a cancel for no answer or a
  // file that is no PNG or JPEG picture.
  void beginChoosing();
  // Drops an open question: its answer reaches nobody.
  void endChoosing();
  bool isChoosing() const noexcept { return choosing_; }

 private:
  void answered(const std::optional<std::string>& path);

  int32_t sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
  bool allowsImageEditing_ = false;
  bool choosing_ = false;
  Weak<NSObject> delegate_;
};
