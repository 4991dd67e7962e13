/*
 * Builds a centred panel from two labels and a list of buttons and reports presses to a weakly
 * held delegate. show creates the labels the first time and then presents the panel; layoutPanel
 * stacks the labels and buttons and derives the height from where they end. Opening fades the
 * whole panel window in, so the dimming and the alert appear together.
 */
#include "platform/ui/UIAlertView.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"

namespace {

constexpr CGFloat kPanelWidth = 284;
constexpr CGFloat kMargin = 12;
constexpr CGFloat kButtonHeight = 43;
constexpr CGFloat kButtonGap = 8;
const ::CGColor kPanelBlue{0.06f, 0.12f, 0.32f, 0.92f};

Ref<UILabel> alertLabel(const std::string& text, const Ref<UIFont>& font) {
  auto label = makeRef<UILabel>();
  label->setText(makeRef<NSString>(text));
  label->setFont(font);
  label->setTextColor(UIColor::whiteColor());
  label->setBackgroundColor(nullptr);
  label->setTextAlignment(UITextAlignment::center);
  label->setNumberOfLines(0);
  label->setLineBreakMode(UILineBreakMode::wordWrap);
  label->setShadowColor(UIColor::colorWithWhiteAlpha(0, 0.5f));
  return label;
}

// A label's height for the panel's inner width, nothing when it is empty.
CGFloat placeLabel(UILabel& label, CGFloat y) {
  // An empty text takes neither height nor gap, so what follows moves up into its place.
  if (!label.text() || label.text()->utf8().empty()) return y;
  const CGFloat width = kPanelWidth - 2 * kMargin;
  const CGSize size = label.sizeThatFits(CGSizeMake(width, 0));
  label.setFrame(CGRectMake(kMargin, y, width, size.height));
  return y + size.height + kButtonGap;
}

}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, const id& delegate,
                         std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  if (cancelButtonTitle) {
    // The cancel button goes in before the others, so its index can be stored as a constant.
    cancelButtonIndex_ = 0;
    insertButton(0, std::move(*cancelButtonTitle), ButtonStyle::cancel);
  }
  for (std::string& other : otherButtonTitles) addButtonWithTitle(std::move(other));
  setBackgroundColor(nullptr);
}

NSInteger UIAlertView::firstOtherButtonIndex() const noexcept {
  const NSInteger first = cancelButtonIndex_ == 0 ? 1 : 0;
  // An alert with nothing but a cancel button has no other button: 1 < 1 fails and the answer is
  // -1.
  return first < numberOfButtons() ? first : -1;
}

UIAlertViewDelegate* UIAlertView::alertDelegate() const {
  // The result is a plain pointer that does not own the delegate, so callers keep a reference of
  // their own while they use it. Null means the delegate is gone or implements something else.
  return dynamic_cast<UIAlertViewDelegate*>(delegate_.lock().get());
}

void UIAlertView::show() {
  // layoutPanel dereferences both labels, so they are created before presenting, even for empty
  // texts. Showing the alert again reuses them.
  if (!titleLabel_) {
    titleLabel_ = alertLabel(title_, UIFont::boldSystemFontOfSize(18));
    messageLabel_ = alertLabel(message_, UIFont::systemFontOfSize(16));
    addSubview(titleLabel_);
    addSubview(messageLabel_);
  }
  present(kDim);
}

std::vector<Ref<UIAlertView>> UIAlertView::visibleAlerts() {
  std::vector<Ref<UIAlertView>> alerts;
  for (const Ref<UIModalPanel>& panel : shownPanels()) {
    if (auto* alert = dynamic_cast<UIAlertView*>(panel.get())) alerts.emplace_back(alert);
  }
  return alerts;
}

void UIAlertView::layoutPanel(CGRect screen) {
  // The inner call runs first, and the y it returns is where the message starts.
  CGFloat y = placeLabel(*messageLabel_, placeLabel(*titleLabel_, kMargin + 4));
  const std::vector<Ref<UIButton>>& views = buttonViews();
  const CGFloat inner = kPanelWidth - 2 * kMargin;
  if (views.size() == 2) {  // side by side
    // Two buttons share the inner width of 260: (260 - 8) / 2 gives 126 for each, at x = 12 and x
    // = 146. Any other number of buttons is stacked at full width.
    const CGFloat width = (inner - kButtonGap) / 2;
    for (size_t i = 0; i < 2; ++i) views[i]->setFrame(CGRectMake(kMargin + CGFloat(i) * (width + kButtonGap), y, width, kButtonHeight));
    y += kButtonHeight + kButtonGap;
  } else {
    for (const Ref<UIButton>& button : views) {
      button->setFrame(CGRectMake(kMargin, y, inner, kButtonHeight));
      y += kButtonHeight + kButtonGap;
    }
  }
  // The last button's gap is replaced by the margin. With no texts and three buttons, y ends at
  // 169 and the height is 173.
  const CGFloat height = y + kMargin - kButtonGap;
  // Centred, but never higher than 20 points from the top; a taller panel grows downwards instead.
  setFrame(CGRectMake(screen.midX() - kPanelWidth / 2, std::max<CGFloat>(20, screen.midY() - height / 2), kPanelWidth, height));
}

void UIAlertView::openFrom() { panelWindow()->setAlpha(0); }

void UIAlertView::openTo() { panelWindow()->setAlpha(1); }

void UIAlertView::tellClicked(NSInteger buttonIndex) {
  // Locking the delegate for the whole call keeps it alive even if the callback releases its last
  // other reference.
  if (const id keep = delegate(); UIAlertViewDelegate* delegate = alertDelegate()) {
    delegate->alertViewClickedButtonAtIndex(this, buttonIndex);
  }
}

void UIAlertView::tellDismissed(NSInteger buttonIndex) {
  if (const id keep = delegate(); UIAlertViewDelegate* delegate = alertDelegate()) {
    delegate->alertViewDidDismissWithButtonIndex(this, buttonIndex);
  }
}

void UIAlertView::drawRect(CGRect rect) { drawPanelBox(rect, kPanelBlue); }

BOPBOP_REGISTER(UIAlertView) {
  cls.property<&UIAlertView::delegate, &UIAlertView::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.property<&UIAlertView::cancelButtonIndex>("cancelButtonIndex");
  cls.property<&UIAlertView::firstOtherButtonIndex>("firstOtherButtonIndex");
  cls.method<&UIAlertView::show>("show");
}
