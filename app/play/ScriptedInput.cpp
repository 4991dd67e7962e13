/*
 * Feeds the script's actions into the UI injection as the song reaches them. step() deals with a
 * pause first, then lifts fingers whose hold is over, then sends due touches and shakes. A hold is
 * split in two: send() puts the finger down and leaves a Release, which a later step() ends.
 */
#include "app/play/ScriptedInput.h"

#include <algorithm>

#include "gameplay/BBHGameController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIInjection.h"

namespace {

constexpr double kHalfHeartbeat = BBHGameController::kHeartbeatInterval / 2;

UIKey keyFor(ShakeDirection direction) {
  switch (direction) {
    case ShakeDirection::left: return UIKey::left;
    case ShakeDirection::right: return UIKey::right;
    case ShakeDirection::up: break;
  }
  return UIKey::up;
}

}  // namespace

void ScriptedInput::step() {
  if (game_->isPaused()) {
    // While the game is paused nothing is sent or lifted; due entries wait in their lists.
    resumeWhenPaused();
    return;
  }
  const double gameTime = game_->gameTime();
  const double touchTime = view_->frameTime() - view_->lastDeltaTime();
  // Lifts first: a finger that is still down at a later touch of the same lane would be taken for it.
  std::erase_if(releases_, [&](const Release& release) {
    if (gameTime < release.at - kHalfHeartbeat) return false;
    UIInjection::touch(release.finger, UITouchPhaseEnded, release.point);
    return true;
  });
  // Touches are stamped a frame behind shakes, so a later shake may be due before an earlier touch.
  const double latestStamp = std::max(gameTime, touchTime);
  // Stopping at the first action that lies too far ahead relies on the list being in time order.
  // With a tap and then a shake at 3.25, the shake can go first: it is marked, next_ stays on the
  // tap, and once the tap is sent the last loop steps over the shake.
  for (size_t i = next_; i < actions_.size() && actions_[i].at - kHalfHeartbeat <= latestStamp; ++i) {
    InputAction& action = actions_[i];
    if (action.at < 0) continue;  // sent
    const double stamp = action.kind == InputAction::kShake ? gameTime : touchTime;
    if (stamp < action.at - kHalfHeartbeat) continue;
    send(action);
    // Marked after send(), which still needs the time to work out a hold's lift.
    action.at = -1;
    if (i == next_) ++next_;
  }
  while (next_ < actions_.size() && actions_[next_].at < 0) ++next_;
}

void ScriptedInput::send(const InputAction& action) {
  const CGPoint point = CGPointMake(action.x, action.y);
  switch (action.kind) {
    case InputAction::kTap: UIInjection::tap(nextFinger_++, point); break;
    case InputAction::kHold:
      UIInjection::touch(nextFinger_, UITouchPhaseBegan, point);
      // The lift needs the same finger number as the touch, so the number moves on only here.
      releases_.push_back({nextFinger_++, action.at + action.held, point});
      break;
    case InputAction::kShake: UIInjection::key(keyFor(action.direction)); break;
  }
}

void ScriptedInput::resumeWhenPaused() {
  // Resuming takes more than one step: one taps the pause area, a later one finds the menu. The
  // references in alerts keep the menu alive while its button is pressed.
  const std::vector<Ref<UIAlertView>> alerts = UIAlertView::visibleAlerts();
  if (alerts.empty()) {
    const CGRect area = view_->gameControlsRect();
    UIInjection::tap(nextFinger_++, CGPointMake(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2));
    return;
  }
  const Ref<UIAlertView>& front = alerts.back();
  if (front->tag() != BBHGameController::kPauseMenuTag) return;
  for (NSInteger button = 0; button < front->numberOfButtons(); ++button) {
    if (front->buttonTitleAtIndex(button) == "Resume") front->pressButtonAtIndex(button);
  }
}
