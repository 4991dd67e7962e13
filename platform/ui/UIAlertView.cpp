#include "platform/ui/UIAlertView.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"

namespace {
// Shown alerts are kept alive here, as the screen keeps them, until they are dismissed.
std::vector<Ref<UIAlertView>>& shownAlerts() {
  static std::vector<Ref<UIAlertView>> alerts;
  return alerts;
}
}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, const id& delegate,
                         std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  if (cancelButtonTitle) {
    cancelButtonIndex_ = 0;
    buttonTitles_.push_back(std::move(*cancelButtonTitle));
  }
  for (std::string& other : otherButtonTitles) buttonTitles_.push_back(std::move(other));
}

std::string UIAlertView::buttonTitleAtIndex(NSInteger buttonIndex) const {
  return buttonIndex >= 0 && buttonIndex < numberOfButtons() ? buttonTitles_[buttonIndex] : std::string();
}

NSInteger UIAlertView::addButtonWithTitle(std::string title) {
  buttonTitles_.push_back(std::move(title));
  return numberOfButtons() - 1;
}

void UIAlertView::show() {
  if (!isVisible()) shownAlerts().push_back(Ref<UIAlertView>(this));
}

bool UIAlertView::isVisible() const {
  const auto& alerts = shownAlerts();
  return std::find(alerts.begin(), alerts.end(), this) != alerts.end();
}

void UIAlertView::pressButtonAtIndex(NSInteger buttonIndex) {
  if (!isVisible() || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
  const Ref<UIAlertView> self(this);
  if (const id target = delegate_.lock()) {
    if (auto* delegate = dynamic_cast<UIAlertViewDelegate*>(target.get())) {
      delegate->alertViewClickedButtonAtIndex(this, buttonIndex);
    }
  }
  dismissWithClickedButtonIndexAnimated(buttonIndex, true);
}

void UIAlertView::dismissWithClickedButtonIndexAnimated(NSInteger, bool) {
  auto& alerts = shownAlerts();
  alerts.erase(std::remove(alerts.begin(), alerts.end(), this), alerts.end());
}

std::vector<Ref<UIAlertView>> UIAlertView::visibleAlerts() { return shownAlerts(); }

BOPBOP_REGISTER(UIAlertView) {
  cls.property<&UIAlertView::delegate, &UIAlertView::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.property<&UIAlertView::numberOfButtons>("numberOfButtons");
  cls.property<&UIAlertView::cancelButtonIndex>("cancelButtonIndex");
  cls.method<&UIAlertView::show>("show");
  cls.method<&UIAlertView::isVisible>("isVisible");
  cls.method<&UIAlertView::dismissWithClickedButtonIndexAnimated>("dismissWithClickedButtonIndex:animated:");
}
