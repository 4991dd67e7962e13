#pragma once
// The box with the song's title and artist shown while a game loads: a 255 x 116 view over the
// loading shield, which the game later snapshots into a sprite that drifts up and fades.
//
// The background image and the two centred, shadowed labels are drawn by the box itself, so the
// snapshot is one drawing.

#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIView.h"

class BBHTrack;

class BBHInfoBox : public UIView {
  BOPBOP_CLASS(BBHInfoBox, UIView)

  static constexpr CGFloat kWidth = 255;
  static constexpr CGFloat kHeight = 116;

  BBHInfoBox(std::string title, std::string artist);
  // infoBoxWithTrack:
  static Ref<UIView> infoBoxWithTrack(const Ref<BBHTrack>& track);
  // Where the box stands over the loading shield of a screen with these bounds: centred, a little
  // raised. The game's info sprite starts from there.
  static CGPoint centerOnScreen(const CGRect& screen);

  CGRect titleFrame() const noexcept { return titleFrame_; }
  CGRect artistFrame() const noexcept { return artistFrame_; }
  void drawRect(CGRect rect) override;

 private:
  std::string title_;
  std::string artist_;
  Ref<UIImage> background_;
  CGRect titleFrame_{};
  CGRect artistFrame_{};
};
