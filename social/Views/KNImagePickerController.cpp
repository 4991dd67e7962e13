#include "social/Views/KNImagePickerController.h"

#include "platform/runtime/ClassBuilder.h"

namespace {

// The platform's picker asking the desktop's chooser while it is on screen, and telling the
// chooser that presented it when it has gone.
class ChooserPicker : public UIImagePickerController {
 public:
  explicit ChooserPicker(KNImagePickerController* chooser) : chooser_(chooser) {}

  void viewDidAppear(bool) override { beginChoosing(); }
  void viewDidDisappear(bool animated) override {
    endChoosing();
    if (const Ref<KNImagePickerController> chooser = chooser_.lock()) chooser->viewDidDisappear(animated);
  }

 private:
  Weak<KNImagePickerController> chooser_;
};

}  // namespace

void KNImagePickerController::showInViewController(const Ref<UIViewController>& viewController) {
  viewController_ = viewController;
  // The desktop has no camera (its source type is never available), so there is no sheet
  // offering one: the library's picker comes up at once.
  if (!viewController || !UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypePhotoLibrary)) return;
  auto picker = makeRef<ChooserPicker>(this);
  picker->setSourceType(UIImagePickerControllerSourceTypePhotoLibrary);
  picker->setAllowsImageEditing(true);
  picker->setDelegate(Ref<NSObject>(this));
  sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
  keptAlive_ = Ref<KNImagePickerController>(this);
  viewController->presentModalViewControllerAnimated(picker, true);
}

void KNImagePickerController::dismiss(UIImagePickerController* picker) {
  if (const Ref<UIViewController> parent = picker->parentViewController()) parent->dismissModalViewControllerAnimated(true);
}

void KNImagePickerController::imagePickerControllerDidFinishPickingImageEditingInfo(UIImagePickerController* picker, UIImage* image,
                                                                                    NSDictionary* editingInfo) {
  const Ref<KNImagePickerController> self(this);
  dismiss(picker);
  id original = editingInfo ? editingInfo->objectForKey(UIImagePickerControllerOriginalImage) : nullptr;
  Ref<UIImage> originalImage = castRef<UIImage>(original);
  if (!originalImage) originalImage = Ref<UIImage>(image);
  viewController_ = nullptr;
  id listener = delegate();
  if (auto* told = dynamic_cast<KNImagePickerControllerDelegate*>(listener.get())) {
    told->imagePickerControllerDidFinishPickingImageEditingInfo(this, allowsImageEditing_ ? image : originalImage.get(), editingInfo);
  }
}

void KNImagePickerController::imagePickerControllerDidCancel(UIImagePickerController* picker) {
  const Ref<KNImagePickerController> self(this);
  dismiss(picker);
  viewController_ = nullptr;
  id listener = delegate();
  if (auto* told = dynamic_cast<KNImagePickerControllerDelegate*>(listener.get())) told->imagePickerControllerDidCancel(this);
}

void KNImagePickerController::viewDidDisappear(bool) {
  // The last reference may be this one: it goes when the function ends, after the last member use.
  const Ref<KNImagePickerController> last = std::move(keptAlive_);
}

BOPBOP_REGISTER(KNImagePickerController) {
  cls.method<&KNImagePickerController::showInViewController>("showInViewController:");
  cls.method<&KNImagePickerController::viewDidDisappear>("viewDidDisappear:");
}
