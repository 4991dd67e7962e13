/*
 * Builds a script from the notes of a game that is already set up. It walks every player's notes,
 * skips those without a lane, and turns the others into a shake, a hold or a tap at the lane's end
 * position.
 */
#include "app/play/PerfectScript.h"

#include <algorithm>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"

namespace {

// The shake that hits a shake note of this type: 1 right (x +1), 2 up (z +1), 3 left (x −1).
ShakeDirection shakeFor(int32_t type) {
  // Any type other than 1 and 3 falls through to up, not just 2.
  return type == 1 ? ShakeDirection::right : type == 3 ? ShakeDirection::left : ShakeDirection::up;
}

}  // namespace

std::vector<InputAction> perfectScript(const BBHGame& game) {
  std::vector<InputAction> actions;
  const Ref<NSArray> players = game.players();
  if (!players) return actions;
  for (const id& object : *players) {
    const auto* player = dynamic_cast<const BBHGamePlayer*>(object.get());
    if (!player || !player->taps()) continue;
    for (const id& note : *player->taps()) {
      const auto* tap = dynamic_cast<const BBHTap*>(note.get());
      const Ref<BBHColumn> lane = tap ? tap->parentColumn() : nullptr;
      if (!lane) continue;  // never streamed, never judged
      InputAction action;
      action.at = tap->startTime();
      if (tap->isShakeNote()) {
        action.kind = InputAction::kShake;
        action.direction = shakeFor(tap->type());
      } else {
        action.kind = tap->type() == BBHTap::kHold ? InputAction::kHold : InputAction::kTap;
        action.x = lane->getEndPosX();
        action.y = lane->getEndPosY();
        action.held = tap->duration();
      }
      actions.push_back(action);
    }
  }
  // The notes were gathered one player after another, so with two players their times must be
  // merged here into one sequence.
  std::stable_sort(actions.begin(), actions.end(), [](const InputAction& a, const InputAction& b) { return a.at < b.at; });
  return actions;
}
