// What a player's hits and misses show: the variant of a hit (themed, the script's, default) ·
// the splash · the hit flash · the path colour. Every sprite fades out and leaves by itself; the
// glows and flashes need a frame rate above their gate, so a struggling device draws fewer.

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"
#include "gameplay/HitGrade.h"
#include "gameplay/NoteSprites.h"
#include "platform/foundation/NSLog.h"

namespace {

// Frames a second above which each effect shows.
constexpr float kPlainGlowMinimumFrameRate = 15, kScoreGlowMinimumFrameRate = 20, kLaneFlashMinimumFrameRate = 25;
// The themed variant's glow joins from this song time on.
constexpr double kThemedGlowFromTime = 30.25;
// The first lane's note; the six after it are coloured in pairs.
constexpr int32_t kFirstLaneNote = 60;

constexpr vec3_s kThemedGlowPosition{160, 160, 0};
// Indexed by player: the second entry is for player number 1, the first for any other number.
constexpr vec3_s kBonusGlowPositions[] = {{160, 428, 0}, {160, 47, 0}};
constexpr float kVerticalGlowY = 240;
constexpr vec3_s kLaneFlashPosition{160, 447, 0};
constexpr vec3_s kScoreGlowPosition{160, 35, 0};
// Multiplied by an excellence between 0 and 1: a hit at 0.5 makes the splash grow at 1.75, one at
// 0 leaves its size alone.
constexpr float kSplashGrowthPerExcellence = 3.5f;

// Shader names for one lane colour. A null flashShader means the lane has no flash, while
// splashShader is always set, though the lookup may still find no such shader.
struct SplashColor {
  const char* splashShader;
  const char* flashShader;
};

// By the lane's note: red on the left, green in the centre, blue on the right.
SplashColor splashColorOfNote(int32_t note) {
  // Works on the offset from the first lane, so note 62 gives 2 and note 65 gives 5, both green.
  // Anything unlisted is logged and gets the uncoloured splash without a flash.
  switch (note - kFirstLaneNote) {
    case 0: case 1: return {"tap_splash_red", "left_flash_shader"};
    case 2: case 5: return {"tap_splash_green", "center_flash_shader"};
    case 3: case 4: return {"tap_splash_blue", "right_flash_shader"};
    default:
      NSLog("hrm, not good column: %d", note);
      return {"tap_splash", nullptr};
  }
}

Ref<BBHGameEntity> sprite(const id& controller, const Ref<BBHShader>& shader, vec3_s position) {
  return makeNoteSprite(kSpriteClass, controller, shader, position);
}

// Drops the child quietly when the parent is absent, so callers can pass the result of a path
// lookup straight in.
void addTo(const Ref<BBHGameEntity>& parent, const Ref<BBHGameEntity>& child) {
  if (parent && child) parent->addChild(child);
}

}  // namespace

// ---- the variant of a hit ----

void BBHGamePlayer::showHitFeedback(BBHTap& tap, float margin, float excellence) {
  // Exactly one of the three variants runs, then the hit flash and the path colour follow
  // whichever it was. The caller has already set lastColumnHit_ to this note's lane, which the
  // default variant relies on.
  const Ref<BBHGame> playing = game();
  if (!playing) return;
  const Ref<BBHColumn> column = tap.parentColumn();
  if (playing->useQuasarFeedback()) {
    showThemedHitFeedback(column.get());
  } else if (!playing->useDefaultFeedback()) {
    const vec3_s end = column ? column->endPos() : vec3_s{};
    // The script gets the player, the note and the lane's end as three plain numbers, which are
    // all 0 when the note has no lane.
    callScript("playerHitTap", NSArray::arrayWithVector({id(this), id(&tap), NSArray::arrayWithObjects({end.x, end.y, end.z})}));
  } else {
    showDefaultHitFeedback(tap, column.get(), excellence);
  }
  showHitFlash(tap, column.get());
  colorPath(column.get(), pathColorKeyOfGrade(hitGradeOfMargin(margin)));
}

void BBHGamePlayer::showThemedHitFeedback(const BBHColumn* column) {
  const Ref<BBHGame> playing = game();
  const Ref<BBHGameEntity> foreground = playing ? playing->childAtPath("screen_intro/Foreground") : nullptr;
  // The themed sprites live under the intro screen's foreground; a scene without that node shows
  // none of them, but the flash and path colour still come.
  if (!foreground) return;
  const id owner = gameController();
  if (const auto burst = sprite(owner, namedShader("quasar_feedback_shader"), column ? column->endPos() : vec3_s{})) {
    burst->setAlpha(0.88f);
    burst->setAlphaVel(-1.5f);
    burst->setScale({2.5f, 2.5f, 1});
    // The width grows ever faster while the height shrinks, so the burst flattens into a wide
    // streak.
    burst->setScaleVelocity({3.3f, -2, 0});
    burst->setScaleAcceleration({5.5f, -6.5f, 0});
    // The opacity follows the alpha.
    setColorOfEntity(burst.get(), {255, 225, 140, 255});
    foreground->addChild(burst);
  }
  // Written as a negated comparison so that a time that is not a number also ends here. Before
  // 30.25 only the burst shows.
  if (!(playing->gameTime() >= kThemedGlowFromTime)) return;
  if (const auto glow = sprite(owner, namedShader("quasar_glow_shader"), kThemedGlowPosition)) {
    glow->setAlpha(0.65f);
    glow->setAlphaVel(-2);
    glow->setScale({10, 10, 1});
    foreground->addChild(glow);
  }
}

void BBHGamePlayer::showDefaultHitFeedback(BBHTap& tap, const BBHColumn* column, float excellence) {
  const Ref<BBHGame> playing = game();
  // Both the bonus effects and the plain ones hang from this layer, so without it the hit shows no
  // default feedback at all, not even the lane flash or score glow.
  const Ref<BBHGameEntity> layer = playing ? playing->childAtPath("Game/Columns") : nullptr;
  if (!layer) return;
  const id owner = gameController();
  BBHGameController* gameController = controller();
  const float frameRate = gameController ? gameController->currentFrameRate() : 0.0f;
  const vec3_s end = column ? column->endPos() : vec3_s{};
  const int32_t bonus = tap.bonusMultiplier();
  // A bonus note takes this branch and returns at its end, so the plain glow below never joins it.
  // The glow, beam and ring here have no frame rate gate.
  if (bonus > 1) {
    const vec3_s glowAt = kBonusGlowPositions[playerNumber_ == 1 ? 1 : 0];
    if (const auto glow = sprite(owner, namedShader("whiteglow"), glowAt)) {
      glow->setAlphaVel(-4);
      layer->addChild(glow);
    }
    if (const Ref<BBHShader> shader = namedShader("vertical_glow")) {
      if (const auto beam = sprite(owner, shader, {end.x, kVerticalGlowY, 0})) {
        beam->setAlphaVel(-3);
        // The width follows the bonus: a multiplier of 3 starts the beam at 6. It then narrows at
        // the same speed for every bonus, so bigger bonuses start wider but do not shrink faster.
        beam->setScale({2.0f * float(bonus), 2, 1});
        beam->setScaleVelocity({-3, 0, 0});
        layer->addChild(beam);
      }
    }
    if (const Ref<BBHShader> shader = namedShader("bonus_feedback")) {
      if (const auto ring = sprite(owner, shader, end)) {
        ring->setAlphaVel(-2);
        ring->setScale({0.2f, 0.2f, 1});
        // Starts small and spreads at twice the bonus, so a multiplier of 3 grows at 6 in both
        // directions.
        ring->setScaleVelocity({2.0f * float(bonus), 2.0f * float(bonus), 1});
        layer->addChild(ring);
      }
    }
    const Ref<NSDictionary>& settings = playing->feedbackSettings();
    // A missing setting, or one that is not a number, counts as no, and the bonus effects then
    // stand alone.
    const auto plainToo = settings ? castRef<NSNumber>(settings->objectForKey("addDefaultFeedbackOnBonus")) : nullptr;
    if (plainToo && plainToo->boolValue()) {
      defaultSplashFeedbackForLayerAndColumnAtPositionWithExcellence(layer.get(), lastColumnHit().get(), end, excellence);
    }
    return;
  }
  // Without a controller the frame rate was read as 0, which fails this gate and those in the
  // splash method.
  if (frameRate > kPlainGlowMinimumFrameRate) {
    if (const auto glow = sprite(owner, namedShader("whiteglow"), glowPosition_)) {
      glow->setAlphaVel(-4);
      layer->addChild(glow);
    }
  }
  // On the kids level the splash shows where the finger was; a shake note keeps (0, 0).
  const vec2_s touched = tap.touchPos();
  // Only x and y come from the finger; the depth stays that of the lane's end so the splash keeps
  // its place among the layers.
  const vec3_s at = level() == 0 ? vec3_s{touched.x, touched.y, end.z} : end;
  defaultSplashFeedbackForLayerAndColumnAtPositionWithExcellence(layer.get(), lastColumnHit().get(), at, excellence);
}

// ---- the splash ----

void BBHGamePlayer::defaultSplashFeedbackForLayerAndColumnAtPositionWithExcellence(BBHGameEntity* layer,
                                                                                   BBHColumn* column, vec3_s position,
                                                                                   float excellence) {
  // Reached from default hits, from kids-level touches and from scripts, so the layer, lane, game
  // and controller are each checked before use.
  const Ref<BBHGame> playing = game();
  BBHGameController* gameController = controller();
  const float frameRate = gameController ? gameController->currentFrameRate() : 0.0f;
  const id owner = this->gameController();
  // Without a lane the note number is 0, which no colour claims.
  const SplashColor color = splashColorOfNote(column ? column->claimedNote() : 0);
  Ref<BBHShader> splashShader = namedShader(color.splashShader);
  // A theme may lack the coloured splash; the plain one stands in.
  if (!splashShader) splashShader = namedShader("tap_splash");
  const auto splash = sprite(owner, splashShader, position);
  const Ref<BBHShader> flashShader = color.flashShader ? namedShader(color.flashShader) : nullptr;
  if (frameRate > kLaneFlashMinimumFrameRate && flashShader) {
    if (const auto flash = sprite(owner, flashShader, kLaneFlashPosition)) {
      flash->setAlphaVel(-4);
      // The flash goes on the game itself rather than on the given layer, because its position is
      // fixed and does not depend on where the splash is.
      addTo(playing, flash);
    }
  }
  if (splash) {
    splash->setAlpha(1.2f);
    splash->setAlphaVel(-4);
    splash->setScale(splashScale_);
    // With the setting off the splash keeps the size from splashScale_ and only fades, however
    // good the hit was.
    const float growth = excellenceAffectsSplashFeedback_ ? kSplashGrowthPerExcellence * excellence : 0.0f;
    splash->setScaleVelocity({growth, growth, 0});
    if (layer) layer->addChild(splash);
  }
  const Ref<BBHShader> scoreGlowShader = namedShader("score_glow");
  // The score glow sits at one fixed place, so it is kept to games with a single player or in
  // challenge mode. The splash and flash above are already added when this returns.
  if (!scoreGlowShader || !(frameRate > kScoreGlowMinimumFrameRate) || !playing ||
      !(playing->numberOfPlayers() == 1 || playing->challengeMode())) {
    return;
  }
  if (const auto glow = sprite(owner, scoreGlowShader, kScoreGlowPosition)) {
    glow->setAlpha(1.2f);
    glow->setAlphaVel(-4);
    addTo(playing->childAtPath("Game/Score"), glow);
  }
}

// ---- the hit flash ----

void BBHGamePlayer::showHitFlash(BBHTap& tap, const BBHColumn* column) {
  const Ref<BBHGame> playing = game();
  const vec3_s from = tap.mesh() ? tap.mesh()->position() : vec3_s{};
  const auto flash = sprite(gameController(), column ? column->tapFlashShader() : nullptr, from);
  // Without a lane there is no flash shader to draw with; without a sprite or a game nothing is
  // added.
  if (!flash || !playing) return;
  flash->setAlphaVel(-2);
  flash->setPos(column ? column->endPos() : vec3_s{});
  playing->addChild(flash);
}

// ---- the path colour ----

void BBHGamePlayer::colorPath(const BBHColumn* column, const char* gradeKey) {
  // Recolours a sprite that is already in the scene instead of adding one. Hits pass the key of
  // their grade and misses pass "missColor", each looked up in the pathColors of the feedback
  // settings.
  const Ref<BBHGame> playing = game();
  const Ref<NSDictionary> settings = playing ? playing->feedbackSettings() : nullptr;
  const auto colors = settings ? castRef<NSDictionary>(settings->objectForKey("pathColors")) : nullptr;
  if (!colors || !column || !column->colorChangeSpritePath()) return;
  // A grade the settings leave out keeps the path in its present colour.
  const auto components = castRef<NSArray>(colors->objectForKey(gradeKey));
  const Ref<BBHGameEntity> path = components ? playing->childAtPath(column->colorChangeSpritePath()) : nullptr;
  if (!path) return;
  rgba_s color = color_from_array(components);
  // Whatever opacity the settings' array carries is replaced, so a path is always coloured fully
  // opaque.
  color.a = 255;
  setColorOfEntity(path.get(), color);
}
