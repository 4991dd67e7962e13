#include "gameplay/BBHBackgroundLights.h"

#include <algorithm>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGamePlayer.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/SettingsList.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHDeformFunc.h"
#include "scene/BBHShader.h"
#include "scene/BBHSprite.h"

namespace {

// The glow: a sine of 0.8 Hz around the light's base, 0.3 of the way to full brightness.
constexpr float kGlowFrequency = 0.8f;
constexpr float kGlowDepth = 0.3f;
// A hit flares the base to full brightness; each frame it decays to no less than half.
constexpr float kFlareDecay = 0.85f;
constexpr float kSettledBase = 0.5f;
// The disco lights: the streak that swings them fullest, their widest angle in degrees and how
// much they fade and calm near the end.
constexpr int32_t kFullSwingStreak = 60;
constexpr float kSwingDegrees = 60.0f;
constexpr float kNearEndFade = -0.2f;
constexpr float kNearEndCalm = 0.1f;
// The crowd: the local player's streak at which it moves fullest; one move is mostly up and
// down, the other mostly sideways.
constexpr float kFullCrowdStreak = 10.0f;
constexpr float kCrowdCrossMotion = 0.1f;

uint8_t byteOf(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

// A colour from three numbers 0..1, held to 0..1, opaque.
rgba_s opaqueColorFromList(const id& list) {
  rgba_s color = color_from_array(list);
  color.a = 255;
  return color;
}

// The built-in colour of a pitch class; the other classes keep the colour.
void applyBuiltInColor(int32_t pitchClass, rgba_s& color) {
  if (pitchClass == 2) color = {78, 241, 38, 255};
  if (pitchClass == 4) color = {6, 94, 255, 255};
  if (pitchClass == 0) color = {188, 126, 244, 255};
}

}  // namespace

BBHBackgroundLights::BBHBackgroundLights(BBHGame* game) : BBHGameEntity(game ? game->gameController() : nullptr), game_(game) {}

void BBHBackgroundLights::updateWithTimeDeltaTime(double time, double deltaTime) {
  if (const Ref<BBHGame> game = game_.lock(); game && visible() && spawnTime() <= time) {
    updateBackgroundSprite(*game, time);
    const bool nearEnd = game->isNearEnd(time);
    updateDiscoLights(*game, time, nearEnd);
    updateCrowd(*game, nearEnd);
    lightBase_ = std::max(lightBase_ * lightBaseDecay_, kSettledBase);
  }
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
}

void BBHBackgroundLights::updateBackgroundSprite(BBHGame& game, double time) {
  const Ref<NSDictionary>& feedback = game.feedbackSettings();
  const auto path = feedback ? castRef<NSString>(feedback->objectForKey("backgroundSpritePath")) : nullptr;
  const Ref<BBHGameEntity> background = path ? game.childAtPath(path) : game.childAtPath("Game/Background/BackgroundSprite");
  if (!background) return;
  const waveform_s wave{kWaveformSine, lightBase_, (1.0f - lightBase_) * kGlowDepth, 0.0f, kGlowFrequency};
  const float v = eval_waveform(static_cast<float>(time), wave);
  background->setColor({byteOf(lightColor_.r * v), byteOf(lightColor_.g * v), byteOf(lightColor_.b * v), 255});
}

void BBHBackgroundLights::updateDiscoLights(BBHGame& game, double time, bool nearEnd) {
  const Ref<BBHGameEntity> lights = game.childAtPath("Game/Background/DiscoLights");
  if (!lights) return;
  int32_t streaks = 0;
  NSUInteger count = 0;
  if (const Ref<NSArray> players = game.players()) {
    for (const id& object : *players) {
      if (const auto player = castRef<BBHGamePlayer>(object)) streaks += player->currentStreak();
      ++count;
    }
  }
  const int32_t averageStreak = count > 0 ? streaks / static_cast<int32_t>(count) : 0;
  const float s = static_cast<float>(std::min(averageStreak, kFullSwingStreak)) / static_cast<float>(kFullSwingStreak);
  // Songs slower than 60 beats a minute swing the lights as one of 60 would, rather than
  // dividing by no beats at all.
  const Ref<BBHTrack> track = game.track();
  const NSInteger beats = std::max<NSInteger>((track ? track->tempo() : 0) / 60, 1);
  const float frequency = s * 4.0f / static_cast<float>(beats);
  float angle = eval_waveform(static_cast<float>(time), {kWaveformSine, 0.0f, kSwingDegrees, 0.0f, frequency});
  if (nearEnd) {
    lights->setAlphaVel(kNearEndFade);
    angle *= kNearEndCalm;
  }
  lights->setRotation({0, 0, angle});
  lights->setAlpha(s * 0.8f + 0.2f);
}

void BBHBackgroundLights::updateCrowd(BBHGame& game, bool nearEnd) {
  const auto people = castRef<BBHSprite>(game.childAtPath("Game/Background/People"));
  const Ref<BBHShader> shader = people ? people->shader() : nullptr;
  if (!shader || shader->deformationFunctions().size() != 2) return;
  const Ref<BBHGamePlayer> player = game.firstPlayer();
  float strength = std::min(static_cast<float>(player ? player->currentStreak() : 0) / kFullCrowdStreak, 1.0f);
  if (nearEnd) strength *= kNearEndCalm;
  BBHDeformFunc& bounce = *shader->deformationFunctions()[0];
  bounce.params[0] = strength * kCrowdCrossMotion;
  bounce.params[1] = strength;
  BBHDeformFunc& sway = *shader->deformationFunctions()[1];
  sway.params[0] = strength;
  sway.params[1] = strength * kCrowdCrossMotion;
}

void BBHBackgroundLights::setLightColorFromList(const id& color) { lightColor_ = opaqueColorFromList(color); }

void BBHBackgroundLights::flareForNote(const id& tap, const Ref<NSDictionary>& feedbackSettings, bool builtInColors) {
  const auto* attributed = dynamic_cast<BBHAttributedObject*>(tap.get());
  const auto noteNumber = attributed ? castRef<NSNumber>(attributed->attributeForKey("note")) : nullptr;
  // A note without a number flares the light in the colour it has.
  const int32_t pitchClass = noteNumber ? (noteNumber->intValue() % 12 + 12) % 12 : -1;
  const id colors = feedbackSettings ? feedbackSettings->objectForKey("lightColors") : nullptr;
  const id color = pitchClass >= 0 ? SettingsList(colors).objectAtIndex(NSUInteger(pitchClass / 2)) : nullptr;
  if (SettingsList(color).count() == 3) {
    lightColor_ = opaqueColorFromList(color);
  } else if (!builtInColors) {
    return;
  } else {
    applyBuiltInColor(pitchClass, lightColor_);
  }
  lightBase_ = 1.0f;
  lightBaseDecay_ = kFlareDecay;
}

BOPBOP_REGISTER(BBHBackgroundLights) {}
