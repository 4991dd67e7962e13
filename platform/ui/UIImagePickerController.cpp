/*
 * Turns a question to the photo library chooser into at most one delegate call. choosing_ is true
 * from the question until its answer or its end, and an answer that finds it false is dropped. The
 * callback holds the picker weakly, so an open question does not keep it alive.
 */
#include "platform/ui/UIImagePickerController.h"

#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/PhotoLibraryChooser.h"

UIImagePickerController::~UIImagePickerController() { endChoosing(); }

bool UIImagePickerController::isSourceTypeAvailable(int32_t sourceType) {
  if (sourceType == UIImagePickerControllerSourceTypeCamera) return false;
  if (sourceType != UIImagePickerControllerSourceTypePhotoLibrary && sourceType != UIImagePickerControllerSourceTypeSavedPhotosAlbum) {
    return false;
  }
  return PhotoLibraryChooser::shared().isAvailable();
}

void UIImagePickerController::beginChoosing() {
  // One question at a time: an open one is cancelled before the next.
  endChoosing();
  choosing_ = true;
  Weak<UIImagePickerController> picker(this);
  PhotoLibraryChooser::shared().chooseImageFile([picker](std::optional<std::string> path) {
    if (Ref<UIImagePickerController> alive = picker.lock()) alive->answered(path);
  });
}

void UIImagePickerController::endChoosing() {
  if (!choosing_) return;
  // Cleared before cancel(), so an answer made during that call is dropped.
  choosing_ = false;
  PhotoLibraryChooser::shared().cancel();
}

void UIImagePickerController::answered(const std::optional<std::string>& path) {
  if (!choosing_) return;
  // Cleared before the delegate is told, so its callback may begin choosing again.
  choosing_ = false;
  // Keeps the picker alive if the delegate releases it during the callback.
  Ref<UIImagePickerController> self(this);
  id listener = delegate();
  auto* told = dynamic_cast<UIImagePickerControllerDelegate*>(listener.get());
  if (!told) return;
  // The chosen file is the user's, not ours: only what our decoders take is a picture.
  Ref<UIImage> image = path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
  if (!image) return told->imagePickerControllerDidCancel(this);
  Ref<NSDictionary> info = NSDictionary::dictionaryWithEntries({{UIImagePickerControllerOriginalImage, image}});
  told->imagePickerControllerDidFinishPickingImageEditingInfo(this, image.get(), info.get());
}

BOPBOP_REGISTER(UIImagePickerController) {}
