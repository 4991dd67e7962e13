#pragma once
// The picture that covers the screen while a game is set up. It takes touches and does nothing
// with them, so that nothing under it answers one.

#include "platform/ui/UIImageView.h"

class BBHLoadingShieldView : public UIImageView {
  BOPBOP_CLASS(BBHLoadingShieldView, UIImageView)

  explicit BBHLoadingShieldView(const Ref<UIImage>& image);

  void touchesBeganWithEvent(NSSet*, UIEvent*) override {}
  void touchesMovedWithEvent(NSSet*, UIEvent*) override {}
  void touchesEndedWithEvent(NSSet*, UIEvent*) override {}
  void touchesCancelledWithEvent(NSSet*, UIEvent*) override {}
};
