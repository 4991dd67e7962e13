/*
 * Runs the life of a modal panel, from its own window over the screen to the last call to its
 * subclass. present builds the window and buttons, lists the panel as shown and animates it open.
 * A press or a dismissal leads to close, which moves the panel from the shown list to the closing
 * list, and finishClosing then takes the window down and reports the end. The two lists are shared
 * by all panels and own them meanwhile, so callers need not keep a reference.
 */
#include "platform/ui/UIModalPanel.h"

#include <algorithm>

#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/graphics/CGPath.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIScreen.h"

namespace {

// Shown panels and closing ones are kept alive here, as the screen keeps them.
struct PanelList {
  std::vector<Ref<UIModalPanel>> shown;
  // A closing panel no longer counts as visible but still needs an owner until its animation ends.
  std::vector<Ref<UIModalPanel>> closing;
};

PanelList& panels() {
  static PanelList list;  // main thread only
  return list;
}

void removePanel(std::vector<Ref<UIModalPanel>>& list, const UIModalPanel* panel) {
  // remove only shifts the kept entries forward, and erase cuts off the rest. A panel that is not
  // in the list changes nothing.
  list.erase(std::remove(list.begin(), list.end(), panel), list.end());
}

constexpr CGFloat kButtonRadius = 6;
constexpr CGFloat kPanelRadius = 10;

// A panel's button: a rounded, lightly shaded box whose colour says what the button does.
class PanelButton : public UIButton {
 public:
  explicit PanelButton(UIModalPanel::ButtonStyle style) : style_(style) {
    const bool dark = style != UIModalPanel::ButtonStyle::plain;
    titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    // Cancel and destructive buttons have dark fills and need white titles, while the light plain
    // button gets a nearly black one.
    setTitleColorForState(dark ? UIColor::whiteColor() : UIColor::colorWithWhiteAlpha(0.1f, 1), UIControlStateNormal);
    setTitleColorForState(UIColor::whiteColor(), UIControlStateHighlighted);
  }

  void drawRect(CGRect rect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    ::CGColor fill = style_ == UIModalPanel::ButtonStyle::destructive ? ::CGColor{0.8f, 0.12f, 0.12f, 1}
                     : style_ == UIModalPanel::ButtonStyle::cancel    ? ::CGColor{0.28f, 0.3f, 0.36f, 1}
                                                                      : CGColor::grey(0.95f);
    // The highlight replaces the fill of any style, which is why the constructor sets a white
    // highlighted title for all of them.
    if (isHighlighted()) fill = {0.1f, 0.42f, 0.92f, 1};
    CGPath box;
    // A stroke lies half on each side of its path, so the half-point inset keeps a one-point line
    // inside the rect: for a width of 100 the path runs from 0.5 to 99.5.
    box.addRoundedRect(CGRectMake(rect.minX() + 0.5f, rect.minY() + 0.5f, rect.width() - 1, rect.height() - 1),
                       kButtonRadius);
    context->setFillColor(fill);
    context->addPath(box);
    context->fillPath();
    context->setStrokeColor(CGColor::grey(0, 0.5f));
    // Filling uses up the current path, as in Core Graphics, so it is added again for the stroke.
    context->addPath(box);
    context->strokePath();
  }

 private:
  UIModalPanel::ButtonStyle style_;
};

}  // namespace

UIModalPanel::UIModalPanel() : UIView(CGRect{}) {}

UIModalPanel::~UIModalPanel() = default;

std::string UIModalPanel::buttonTitleAtIndex(NSInteger buttonIndex) const {
  return buttonIndex >= 0 && buttonIndex < numberOfButtons() ? buttons_[buttonIndex].title : std::string();
}

NSInteger UIModalPanel::addButtonWithTitle(std::string title) {
  buttons_.push_back({std::move(title), ButtonStyle::plain});
  return numberOfButtons() - 1;
}

void UIModalPanel::insertButton(size_t index, std::string title, ButtonStyle style) {
  // An index past the end appends. Inserting before existing buttons moves their indices up by
  // one, so an index returned earlier by addButtonWithTitle may then name another button.
  buttons_.insert(buttons_.begin() + std::min(index, buttons_.size()), {std::move(title), style});
}

void UIModalPanel::setButtonStyle(NSInteger buttonIndex, ButtonStyle style) {
  if (buttonIndex >= 0 && buttonIndex < numberOfButtons()) buttons_[buttonIndex].style = style;
}

bool UIModalPanel::isVisible() const {
  const auto& shown = panels().shown;
  return std::find(shown.begin(), shown.end(), this) != shown.end();
}

std::vector<Ref<UIModalPanel>> UIModalPanel::shownPanels() { return panels().shown; }

void UIModalPanel::removeAllPanels() {
  // The lists are emptied before the loop, so nothing done to a panel below can change the list
  // being walked. The taken copy keeps the panels alive until the end.
  PanelList taken = std::move(panels());
  panels() = PanelList();
  for (const auto& list : {taken.shown, taken.closing}) {
    for (const Ref<UIModalPanel>& panel : list) {
      // Cancels a pending finishClosing, which would otherwise still call tellDismissed later.
      NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(panel.get());
      if (panel->window_) panel->window_->setHidden(true);
      panel->window_ = nullptr;
    }
  }
}

void UIModalPanel::present(CGFloat dim) {
  // A panel that is shown or still closing keeps its window, so a second call does nothing.
  if (isVisible() || closing_) return;
  const CGRect screen = UIScreen::mainScreen()->bounds();
  window_ = makeRef<UIWindow>(screen);
  window_->setWindowLevel(UIWindowLevelAlert);
  window_->setBackgroundColor(UIColor::colorWithWhiteAlpha(0, dim));
  buttonViews_.clear();
  for (size_t index = 0; index < buttons_.size(); ++index) {
    auto button = makeRef<PanelButton>(buttons_[index].style);
    button->setTitleForState(makeRef<NSString>(buttons_[index].title), UIControlStateNormal);
    // The tag carries the index back to buttonPressed, so it must match the position in buttons_.
    button->setTag(static_cast<int32_t>(index));
    button->addTargetActionForControlEvents(id(this), Selector("buttonPressed:"), UIControlEventTouchUpInside);
    addSubview(button);
    buttonViews_.push_back(button);
  }
  window_->addSubview(Ref<UIView>(this));
  // Needs the button views made above, and runs before openFrom so that the opening values can
  // start from the finished layout.
  layoutPanel(screen);
  panels().shown.push_back(Ref<UIModalPanel>(this));
  // Runs outside the animation block so the starting values apply at once. openTo runs inside it,
  // and the change between the two is what is animated.
  openFrom();
  window_->setHidden(false);
  beginAnimationsContext(nullptr, nullptr);
  setAnimationDuration(kOpenDuration);
  openTo();
  commitAnimations();
}

void UIModalPanel::buttonPressed(UIButton* button) {
  if (button) pressButtonAtIndex(button->tag());
}

void UIModalPanel::pressButtonAtIndex(NSInteger buttonIndex) {
  if (!isVisible() || closing_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
  // Keeps the panel alive if the subclass's answer to the click drops other references to it.
  const Ref<UIModalPanel> self(this);
  closing_ = true;  // a second press while the first is told does nothing
  tellClicked(buttonIndex);
  close(buttonIndex, true);
}

void UIModalPanel::dismissWithClickedButtonIndexAnimated(NSInteger buttonIndex, bool animated) {
  if (!isVisible()) return;
  close(buttonIndex, animated);
}

void UIModalPanel::close(NSInteger buttonIndex, bool animated) {
  const Ref<UIModalPanel> self(this);
  closing_ = true;
  removePanel(panels().shown, this);
  // Without animation the whole closing happens now, and tellDismissed runs before close returns.
  if (!animated || !window_) return finishClosing(buttonIndex);
  panels().closing.push_back(self);
  beginAnimationsContext(nullptr, nullptr);
  setAnimationDuration(kCloseDuration);
  closeTo();
  commitAnimations();
  // The delay equals the length of the animation, so the window goes when the fade ends. The panel
  // is passed as the target so that removeAllPanels can cancel the request.
  NSDelayedPerforming::performAfterDelay(self, Selector("finishClosing"), nullptr, kCloseDuration,
                                         [self, buttonIndex] { self->finishClosing(buttonIndex); });
}

void UIModalPanel::finishClosing(NSInteger buttonIndex) {
  // Leaving the closing list and the window can release the last other references, so this one
  // must last to the end of the method.
  const Ref<UIModalPanel> self(this);
  removePanel(panels().closing, this);
  if (window_) window_->setHidden(true);
  removeFromSuperview();
  window_ = nullptr;
  closing_ = false;
  // Comes last, once the window is gone and closing_ is cleared, so the subclass can present the
  // panel again from inside this call.
  tellDismissed(buttonIndex);
}

void UIModalPanel::drawPanelBox(CGRect rect, const ::CGColor& fill) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGPath box;
  // The one-point inset takes the outer half of the two-point border: in a rect 200 wide the path
  // runs from 1 to 199 and the stroke from 0 to 200.
  box.addRoundedRect(CGRectMake(rect.minX() + 1, rect.minY() + 1, rect.width() - 2, rect.height() - 2), kPanelRadius);
  context->setFillColor(fill);
  context->addPath(box);
  context->fillPath();
  context->setStrokeColor(CGColor::grey(1, 0.85f));
  context->setLineWidth(2);
  context->addPath(box);
  context->strokePath();
}

BOPBOP_REGISTER(UIModalPanel) {
  cls.property<&UIModalPanel::numberOfButtons>("numberOfButtons");
  cls.method<&UIModalPanel::isVisible>("isVisible");
  cls.method<&UIModalPanel::buttonPressed>("buttonPressed:");
  cls.method<&UIModalPanel::dismissWithClickedButtonIndexAnimated>("dismissWithClickedButtonIndex:animated:");
}
