#pragma once
// The tug-of-war meter of a challenge: a bar, a needle that leans towards whichever of the two
// players leads (half the span at a lead of 30000 points), the two names over the bar and the two
// scores under them. The needle moves one point a frame towards its target. The score displays
// are the meter's own: it updates and draws them, they are not in the tree.
//
//   making · scores and lead · names and colour · update and drawing · properties

#include <array>
#include <cstdint>

#include "gameplay/BBHScoreDisplay.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

class BBHChallengeMeter : public BBHGameEntity {
  BOPBOP_CLASS(BBHChallengeMeter, BBHGameEntity)

  // The lead that pins the needle at the end of its travel.
  static constexpr float kFullLead = 30000;
  static constexpr float kNameFontSize = 11;

  // ---- making ----
  // Names "You" and "Challenger" unless the settings hold "noPlayerNames".
  BBHChallengeMeter(const id& gameController, const Ref<NSDictionary>& settings);

  // ---- scores and lead ----
  // Player 0 or 1; any other index is ignored.
  void updateScoreForPlayer(int32_t score, int32_t player);
  // Held to -1..1; positive when the second player leads.
  void setWinningness(float winningness);
  float winningness() const noexcept { return winningness_; }

  // ---- names and colour ----
  // A list of two strings.
  void setPlayerNames(const id& names);
  void setBackgroundColorFromArray(const id& color);

  // ---- update and drawing ----
  void updateWithTimeDeltaTime(double time, double deltaTime) override;
  void drawWithRenderer(BBHRenderer* renderer) override;

  // ---- properties ----
  float needleSpan() const noexcept { return needleSpan_; }
  float needleTargetXPosition() const noexcept { return needleTargetXPosition_; }
  bool verticalMode() const noexcept { return verticalMode_; }
  int32_t scoreForPlayer(size_t player) const noexcept { return scores_[player]; }
  const Ref<BBHShader>& backgroundShader() const noexcept { return backgroundShader_; }
  const Ref<BBHShader>& needleShader() const noexcept { return needleShader_; }
  const Ref<BBHShader>& player1NameShader() const noexcept { return player1NameShader_; }
  const Ref<BBHShader>& player2NameShader() const noexcept { return player2NameShader_; }
  const Ref<BBHQuad>& backgroundMesh() const noexcept { return backgroundMesh_; }
  const Ref<BBHQuad>& needleMesh() const noexcept { return needleMesh_; }
  const Ref<BBHQuad>& player1NameMesh() const noexcept { return player1NameMesh_; }
  const Ref<BBHQuad>& player2NameMesh() const noexcept { return player2NameMesh_; }
  const Ref<BBHScoreDisplay>& player1ScoreDisplay() const noexcept { return player1ScoreDisplay_; }
  const Ref<BBHScoreDisplay>& player2ScoreDisplay() const noexcept { return player2ScoreDisplay_; }

 private:
  // The needle's coordinate along its travel: x, or y in vertical mode.
  float needleCoordinate() const;

  float needleSpan_ = 0;
  float needleTargetXPosition_ = 0;
  float winningness_ = 0;
  bool verticalMode_ = false;
  std::array<int32_t, 2> scores_{};
  Ref<BBHShader> backgroundShader_, needleShader_, player1NameShader_, player2NameShader_;
  Ref<BBHQuad> backgroundMesh_, needleMesh_;
  Ref<BBHQuad> player2NameMesh_, player1NameMesh_;
  Ref<BBHScoreDisplay> player1ScoreDisplay_, player2ScoreDisplay_;
};
