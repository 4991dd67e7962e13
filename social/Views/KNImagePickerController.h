#pragma once
// The photo-source chooser of the profile screens. The desktop has no camera, so it presents
// the platform's picker for the photo library at once (nothing when there is no library either)
// and hands its answer to the delegate. It keeps itself alive while its picker is up and lets
// go once the picker has gone (viewDidDisappear): a late answer of the desktop's chooser then
// reaches nobody.

#include <cstdint>

#include "platform/ui/UIImagePickerController.h"

class KNImagePickerController;

class KNImagePickerControllerDelegate {
 public:
  virtual ~KNImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingImageEditingInfo(KNImagePickerController* chooser, UIImage* image,
                                                                     NSDictionary* editingInfo) = 0;
  virtual void imagePickerControllerDidCancel(KNImagePickerController*) {}
};

class KNImagePickerController : public NSObject, public UIImagePickerControllerDelegate {
  BOPBOP_CLASS(KNImagePickerController, NSObject)

  KNImagePickerController() = default;

  void showInViewController(const Ref<UIViewController>& viewController);
  id delegate() const { return delegate_.lock(); }  // not retained
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  bool allowsImageEditing() const noexcept { return allowsImageEditing_; }
  void setAllowsImageEditing(bool allows) noexcept { allowsImageEditing_ = allows; }
  int32_t actionSheetStyle() const noexcept { return actionSheetStyle_; }
  void setActionSheetStyle(int32_t style) noexcept { actionSheetStyle_ = style; }
  bool savesImageAfterCameraUsage() const noexcept { return savesImageAfterCameraUsage_; }
  void setSavesImageAfterCameraUsage(bool saves) noexcept { savesImageAfterCameraUsage_ = saves; }
  bool freeApplicationMemoryBeforeCameraUsage() const noexcept { return freeApplicationMemoryBeforeCameraUsage_; }
  void setFreeApplicationMemoryBeforeCameraUsage(bool frees) noexcept { freeApplicationMemoryBeforeCameraUsage_ = frees; }
  NSUInteger sourceType() const noexcept { return sourceType_; }
  // The presenting screen while the picker is up (not retained).
  Ref<UIViewController> viewController() const { return viewController_.lock(); }

  // The picker's answers.
  void imagePickerControllerDidFinishPickingImageEditingInfo(UIImagePickerController* picker, UIImage* image,
                                                             NSDictionary* editingInfo) override;
  void imagePickerControllerDidCancel(UIImagePickerController* picker) override;
  // The picker has gone: the chooser lets itself go.
  void viewDidDisappear(bool animated);

 private:
  static void dismiss(UIImagePickerController* picker);

  Weak<NSObject> delegate_;
  Weak<UIViewController> viewController_;
  Ref<KNImagePickerController> keptAlive_;  // while the picker is up
  bool freeApplicationMemoryBeforeCameraUsage_ = true;
  bool savesImageAfterCameraUsage_ = true;
  bool allowsImageEditing_ = false;
  int32_t actionSheetStyle_ = 0;
  NSUInteger sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
};
