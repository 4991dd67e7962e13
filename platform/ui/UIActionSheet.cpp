/*
 * Builds the sheet's buttons in a fixed order, lays them out from the top down and places the
 * panel against the bottom edge of the screen. The button indexes are worked out from that order
 * and two flags instead of being stored. layoutPanel records the resting position in shownY_, and
 * the opening and closing steps are computed from it, so layout has to come first. Presses and
 * dismissals are passed on to a weakly held delegate.
 */
#include "platform/ui/UIActionSheet.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr CGFloat kMargin = 20;
constexpr CGFloat kButtonHeight = 44;
constexpr CGFloat kButtonGap = 8;
constexpr CGFloat kCancelGap = 14;  // the cancel button stands apart

}  // namespace

UIActionSheet::UIActionSheet(std::optional<std::string> title, const id& delegate,
                             std::optional<std::string> cancelButtonTitle,
                             std::optional<std::string> destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate) {
  // The order of these insertions fixes the indexes: destructive at 0, then the others, then
  // cancel at the end. With all three kinds and two others, cancel gets index 3.
  if (destructiveButtonTitle) {
    hasDestructive_ = true;
    insertButton(0, std::move(*destructiveButtonTitle), ButtonStyle::destructive);
  }
  for (std::string& other : otherButtonTitles) addButtonWithTitle(std::move(other));
  if (cancelButtonTitle) {
    hasCancel_ = true;
    insertButton(buttons().size(), std::move(*cancelButtonTitle), ButtonStyle::cancel);
  }
}

NSInteger UIActionSheet::cancelButtonIndex() const noexcept { return hasCancel_ ? numberOfButtons() - 1 : -1; }

NSInteger UIActionSheet::firstOtherButtonIndex() const noexcept {
  const NSInteger first = hasDestructive_ ? 1 : 0;
  // The cancel button is left out of the count. With just a destructive and a cancel button, 1 < 2
  // - 1 fails and the answer is -1.
  return first < numberOfButtons() - (hasCancel_ ? 1 : 0) ? first : -1;
}

UIActionSheetDelegate* UIActionSheet::sheetDelegate() const {
  // The locked reference ends with this statement, so the pointer does not keep the delegate
  // alive; callers hold their own reference. It is null for a delegate that is gone or does not
  // implement the interface.
  return dynamic_cast<UIActionSheetDelegate*>(delegate_.lock().get());
}

void UIActionSheet::showInView(UIView*) {
  // The label is made once, at the first show, so its text colour follows the style set before
  // then.
  if (title_ && !titleLabel_) {
    titleLabel_ = makeRef<UILabel>();
    titleLabel_->setText(makeRef<NSString>(*title_));
    titleLabel_->setFont(UIFont::systemFontOfSize(13));
    titleLabel_->setTextColor(style_ > UIActionSheetStyleDefault ? UIColor::colorWithWhiteAlpha(0.8f, 1)
                                                                 : UIColor::colorWithWhiteAlpha(0.15f, 1));
    titleLabel_->setBackgroundColor(nullptr);
    titleLabel_->setTextAlignment(UITextAlignment::center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(UILineBreakMode::wordWrap);
    addSubview(titleLabel_);
  }
  present(kDim);
}

std::vector<Ref<UIActionSheet>> UIActionSheet::visibleActionSheets() {
  std::vector<Ref<UIActionSheet>> sheets;
  // Alerts and sheets share one list of shown panels; the cast picks out the sheets and keeps
  // their order.
  for (const Ref<UIModalPanel>& panel : shownPanels()) {
    if (auto* sheet = dynamic_cast<UIActionSheet*>(panel.get())) sheets.emplace_back(sheet);
  }
  return sheets;
}

// Works in the panel's own coordinates until the height is known. On a 320 by 480 screen without a
// title, four buttons with cancel last start at 16, 68, 120 and 178, the height comes to 242 and
// the sheet rests at y = 238.
void UIActionSheet::layoutPanel(CGRect screen) {
  const CGFloat inner = screen.width() - 2 * kMargin;
  CGFloat y = kMargin - 4;
  if (titleLabel_) {
    const CGSize size = titleLabel_->sizeThatFits(CGSizeMake(inner, 0));
    titleLabel_->setFrame(CGRectMake(kMargin, y, inner, size.height));
    y += size.height + kButtonGap + 2;
  }
  const std::vector<Ref<UIButton>>& views = buttonViews();
  for (size_t i = 0; i < views.size(); ++i) {
    // The previous button already added the normal gap, so only the difference is added here. A
    // cancel button standing alone gets no extra space.
    if (hasCancel_ && NSInteger(i) == cancelButtonIndex() && i > 0) y += kCancelGap - kButtonGap;
    views[i]->setFrame(CGRectMake(kMargin, y, inner, kButtonHeight));
    y += kButtonHeight + kButtonGap;
  }
  // Swaps the gap left after the last button for the bottom margin.
  const CGFloat height = y + kMargin - kButtonGap;
  shownY_ = screen.maxY() - height;
  setFrame(CGRectMake(0, shownY_, screen.width(), height));
}

// One full height below the resting place puts the sheet's top edge exactly on the bottom of the
// screen.
void UIActionSheet::openFrom() { setCenter(CGPointMake(center().x, center().y + frame().height())); }

void UIActionSheet::openTo() { setCenter(CGPointMake(center().x, shownY_ + frame().height() / 2)); }

void UIActionSheet::closeTo() {
  // Half a height reaches the resting centre and a whole one more moves it off screen: with a
  // height of 242 resting at 238, the centre goes to 601 and the top edge to 480.
  setCenter(CGPointMake(center().x, shownY_ + frame().height() * 1.5f));
  panelWindow()->setBackgroundColor(UIColor::clearColor());
}

void UIActionSheet::tellClicked(NSInteger buttonIndex) {
  // The strong reference lasts through the call, so the delegate cannot be destroyed while it is
  // being told.
  if (const id keep = delegate(); UIActionSheetDelegate* delegate = sheetDelegate()) {
    delegate->actionSheetClickedButtonAtIndex(this, buttonIndex);
  }
}

void UIActionSheet::tellDismissed(NSInteger buttonIndex) {
  if (const id keep = delegate(); UIActionSheetDelegate* delegate = sheetDelegate()) {
    delegate->actionSheetDidDismissWithButtonIndex(this, buttonIndex);
  }
}

void UIActionSheet::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // The automatic style and the default one both end in the blue-grey fill.
  const ::CGColor fill = style_ == UIActionSheetStyleBlackOpaque        ? CGColor::grey(0, 1)
                         : style_ == UIActionSheetStyleBlackTranslucent ? CGColor::grey(0, 0.8f)
                                                                        : ::CGColor{0.62f, 0.66f, 0.74f, 0.94f};
  context->setFillColor(fill);
  context->fillRect(rect);
  context->setFillColor(CGColor::grey(1, 0.5f));
  context->fillRect(CGRectMake(rect.minX(), rect.minY(), rect.width(), 1));
}

BOPBOP_REGISTER(UIActionSheet) {
  cls.property<&UIActionSheet::delegate, &UIActionSheet::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.property<&UIActionSheet::cancelButtonIndex>("cancelButtonIndex");
  cls.property<&UIActionSheet::destructiveButtonIndex>("destructiveButtonIndex");
  cls.property<&UIActionSheet::firstOtherButtonIndex>("firstOtherButtonIndex");
  cls.method<&UIActionSheet::showInView>("showInView:");
}
