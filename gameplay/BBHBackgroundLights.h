#pragma once
// The game's background light effects, an entity of the game that updates itself before the
// rest of the scene: the background sprite glows in the light colour, flaring on every hit and
// settling back to half brightness, and the disco lights swing with the players' streaks and the
// song's tempo and calm down near the end, and the crowd moves to the first player's streak
// through its shader's two moves. Each effect is skipped while the theme has no entity for it
// ("Game/Background/BackgroundSprite" or the feedback setting "backgroundSpritePath";
// "Game/Background/DiscoLights"; "Game/Background/People" with a shader of exactly two deforms).

#include "platform/foundation/NSDictionary.h"
#include "scene/BBHGameEntity.h"
#include "scene/gr_types.h"

class BBHGame;

class BBHBackgroundLights : public BBHGameEntity {
  BOPBOP_CLASS(BBHBackgroundLights, BBHGameEntity)

  // The colour the background starts in.
  static constexpr rgba_s kStartColor{114, 0, 130, 255};

  explicit BBHBackgroundLights(BBHGame* game);

  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  rgba_s lightColor() const noexcept { return lightColor_; }
  // Three numbers 0..1, opaque.
  void setLightColorFromList(const id& color);
  // A hit of the note: the script's colour for its pitch class, else (unless `builtInColors` is
  // off) a built-in one; then the background flares.
  void flareForNote(const id& tap, const Ref<NSDictionary>& feedbackSettings, bool builtInColors);

 private:
  void updateBackgroundSprite(BBHGame& game, double time);
  void updateDiscoLights(BBHGame& game, double time, bool nearEnd);
  // Writes the directions of the crowd shader's moves, which every sprite of that shader shares.
  void updateCrowd(BBHGame& game, bool nearEnd);

  Weak<BBHGame> game_;
  rgba_s lightColor_ = kStartColor;
  float lightBase_ = 0;
  float lightBaseDecay_ = 0;
};
