#include "app/shell/BBHLoadingShieldView.h"

#include "platform/runtime/ClassBuilder.h"

BBHLoadingShieldView::BBHLoadingShieldView(const Ref<UIImage>& image) : UIImageView(image) {
  // An image view lets touches through to what lies under it; the shield must not.
  setUserInteractionEnabled(true);
}

BOPBOP_REGISTER(BBHLoadingShieldView) {}
