/*
 * Lays out and paints a song's title and artist over an image. The constructor loads the image and
 * measures both texts once, storing two frames; drawRect reuses those frames, so measuring and
 * painting must use the same fonts and wrapping. The texts have no setters, so the layout stays
 * valid for the view's life.
 */
#include "gameplay/BBHInfoBox.h"

#include <limits>

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIGraphics.h"
#include "songs/BBHTrack.h"

namespace {

constexpr CGFloat kInset = 8;
constexpr CGFloat kTitleTop = 5;
constexpr CGFloat kTitleFontSize = 16;
constexpr CGFloat kArtistGap = 2;
constexpr CGFloat kArtistFontSize = 14;
constexpr CGFloat kBottomMargin = 18;
constexpr CGFloat kRaiseOnScreen = 25;
// Only a box with more room than this to spare moves its text down.
constexpr int kBalancedRoom = 25;

Ref<UIFont> titleFont() { return UIFont::boldSystemFontOfSize(kTitleFontSize); }
Ref<UIFont> artistFont() { return UIFont::boldSystemFontOfSize(kArtistFontSize); }

// A label of any number of lines at the top, fitted to its text, then given the full width again
// (its first height does not count).
CGRect fittedLabelFrame(const std::string& text, const UIFont& font, CGFloat top) {
  const CGFloat width = BBHInfoBox::kWidth - 2 * kInset;
  // Empty text gets height 0 without measuring. The height limit is left open so long text can
  // wrap freely; the fitted width is dropped for the full 255 - 16 = 239, which lets centring work
  // across the box.
  const CGSize fitted = text.empty() ? CGSize{0, 0}
                                     : UIStringDrawing::sizeWithFont(
                                           text, font, CGSize{width, std::numeric_limits<CGFloat>::max()},
                                           UILineBreakMode::wordWrap);
  return CGRectMake(kInset, top, width, fitted.height);
}

}  // namespace

BBHInfoBox::BBHInfoBox(std::string title, std::string artist)
    : UIView(CGRectMake(0, 0, kWidth, kHeight)), title_(std::move(title)), artist_(std::move(artist)) {
  setBackgroundColor(UIColor::clearColor());
  // The platform's themed lookup would try the main bundle, then the class's: here they are one.
  if (const Ref<NSString> path = NSBundle::bundleForClass(staticClass())->pathForResourceOfType("button_big", "png")) {
    background_ = UIImage::imageWithContentsOfFile(path->utf8());
  }
  titleFrame_ = fittedLabelFrame(title_, *titleFont(), kTitleTop);
  artistFrame_ = fittedLabelFrame(artist_, *artistFont(), kTitleTop + titleFrame_.height() + kArtistGap);
  // With line heights 20 and 18 the artist starts at 27 and room is 116 - 27 - 18 - 18 = 53: the
  // title moves down 17, the artist 35, and the last third stays below. Long texts can make room
  // negative, which leaves them at the top.
  const int room = static_cast<int>(kHeight - artistFrame_.minY() - artistFrame_.height() - kBottomMargin);
  if (room > kBalancedRoom) {
    titleFrame_.origin.y += CGFloat(room / 3);
    artistFrame_.origin.y += CGFloat((2 * room) / 3);
  }
}

Ref<UIView> BBHInfoBox::infoBoxWithTrack(const Ref<BBHTrack>& track) {
  // A null track gives a box with two empty texts.
  return makeRef<BBHInfoBox>(std::string(track ? textOf(track->title()) : ""),
                             std::string(track ? textOf(track->artist()) : ""));
}

CGPoint BBHInfoBox::centerOnScreen(const CGRect& screen) {
  // A 320 x 480 screen at the origin gives (160, 215).
  return CGPointMake(screen.origin.x + screen.size.width / 2, screen.origin.y + screen.size.height / 2 - kRaiseOnScreen);
}

void BBHInfoBox::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // Without an image the texts stand alone on clear ground. Painting it before the shadow is set
  // keeps the shadow to the texts.
  if (background_) background_->drawInRect(*context, bounds());
  context->saveGState();
  context->setShadow(CGSize{0, 1}, CGColor{0, 0, 0, 1});
  context->setFillColor(CGColor{1, 1, 1, 1});
  UIStringDrawing::drawInRect(*context, title_, titleFrame_, *titleFont(), UILineBreakMode::wordWrap,
                              UITextAlignment::center);
  UIStringDrawing::drawInRect(*context, artist_, artistFrame_, *artistFont(), UILineBreakMode::wordWrap,
                              UITextAlignment::center);
  context->restoreGState();
}

BOPBOP_REGISTER(BBHInfoBox) { cls.classMethod<&BBHInfoBox::infoBoxWithTrack>("infoBoxWithTrack:"); }
