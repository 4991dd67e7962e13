// The lane: making and settings · notes · update (streaming, bonus roll, pulse) · drawing ·
// registration

#include "gameplay/BBHColumn.h"

#include <algorithm>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"
#include "platform/foundation/GameRandom.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHRenderer.h"

namespace {

// A batch is added every quarter window and holds the notes due within 1.25 windows.
constexpr double kStreamingHorizon = 1.25;
// The pulse shows at one unit of alpha a second up to half, and fades at one and a half.
constexpr float kPulseMaximumAlpha = 0.5f, kPulseFadeRate = 1.5f;
// One draw in ten of the bonus kind gives gold.
constexpr int32_t kGoldOneIn = 10;
// The header's default multiplier is not touched here: a note that wins no bonus keeps the one it
// came with, and these two replace it for winners.
constexpr int32_t kGoldMultiplier = 10, kSilverMultiplier = 5;

// The order must match CurveSlot, because readSettings uses the index of a key as the slot of its
// curve. Moving one name would bend another property.
constexpr const char* kCurveKeys[BBHColumn::kCurveCount] = {
    "positionXCurve", "positionYCurve", "positionZCurve", "scaleXCurve",    "scaleYCurve",
    "scaleZCurve",    "rotationXCurve", "rotationYCurve", "rotationZCurve", "alphaCurve",
};

// Gives null when the settings name no shader. The lane stores the result in Weak fields, so
// something else has to own the shader for it to stay usable.
Ref<BBHShader> shaderFor(const NSDictionary& settings, std::string_view key) {
  const auto name = castRef<NSString>(settings.objectForKey(key));
  return name ? BBHShader::shaderNamed(name) : nullptr;
}

// Axis 0 is x, 1 is y and anything else reads z. fillEmptyCurves passes a remainder of three, so 2
// is the only other value it sends.
float component(vec3_s v, size_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

// ---- making ----

BBHColumn::BBHColumn(const id& gameController) : BBHGameEntity(gameController) {}

// The settings are read before the empty curves are filled, since the fill runs between the start
// and end vectors found there. Null settings skip the reading but still leave nine flat curves and
// a call for a pulse quad.
BBHColumn::BBHColumn(const id& gameController, const Ref<NSDictionary>& settings) : BBHColumn(gameController) {
  columnSettings_ = settings;
  pulseQuad_ = BBHQuad::quadWithSettings(settings ? castRef<NSDictionary>(settings->objectForKey("pulseQuad")) : nullptr);
  if (settings) readSettings(*settings);
  fillEmptyCurves();
}

// A missing vector or number leaves the field at the value set in the header, for example a time
// window of 2.4 s, so a theme needs to name only what differs.
void BBHColumn::readSettings(const NSDictionary& settings) {
  for (size_t slot = 0; slot < kCurveCount; ++slot) {
    makeCurveGeneratorForPropertyFromDictionary(int32_t(slot), castRef<NSDictionary>(settings.objectForKey(kCurveKeys[slot])));
  }
  auto vector = [&](std::string_view key, vec3_s& field) {
    if (id value = settings.objectForKey(key)) field = vec3_from_array(value);
  };
  auto number = [&](std::string_view key) { return castRef<NSNumber>(settings.objectForKey(key)); };
  vector("startPosition", startPos_);
  vector("endPosition", endPos_);
  vector("startScale", startScale_);
  vector("endScale", endScale_);
  vector("startRotation", startRot_);
  vector("endRotation", endRot_);
  // Each number is tested first, because a missing key gives no object to read from.
  if (auto value = number("columnId")) columnId_ = value->intValue();
  tapFlashShader_ = shaderFor(settings, "tapHitShader");
  tapShader_ = shaderFor(settings, "tapShader");
  tapHoldShader_ = shaderFor(settings, "tapHoldShader");
  if (auto value = number("tapHoldEmitFrequency")) tapHoldEmitFrequency_ = value->floatValue();
  tapHoldActiveShader_ = shaderFor(settings, "tapHoldActiveShader");
  if (auto value = number("claimedNote")) claimedNote_ = value->intValue();
  if (auto value = number("claimedNoteWindowStartTime")) claimedNoteWindowStartTime_ = value->doubleValue();
  if (auto value = number("claimedNoteWindowDuration")) claimedNoteWindowDuration_ = value->doubleValue();
  if (auto value = number("timeWindow")) timeWindow_ = value->doubleValue();
  vector("positionEaseTypes", positionEaseTypes_);
  // The key is spelt so by the themes.
  vector("scaleEaseTYpes", scaleEaseTypes_);
  // Present at all, even false, turns it on.
  if (settings.objectForKey("noTapFall")) noTapFall_ = true;
  if (auto value = number("claimedNoteTapType")) claimedNoteTapType_ = value->intValue();
  // Here the value itself counts, so false leaves it off, unlike the key for noTapFall above.
  if (auto value = number("holdSpritesShouldTakeSizeOfTapSprites")) holdSpritesShouldTakeSizeOfTapSprites_ = value->boolValue();
}

// Scripts can call this too, so the slot is checked: null settings or a slot outside 0 to 9 change
// nothing, and a valid call replaces the curve already there.
void BBHColumn::makeCurveGeneratorForPropertyFromDictionary(int32_t slot, const Ref<NSDictionary>& settings) {
  if (settings && slot >= 0 && size_t(slot) < kCurveCount) curveGenerators_[size_t(slot)] = makeRef<BBHCurveGenerator>(settings);
}

// Gives each position, scale and rotation slot without a curve of its own a run from start to end.
// The alpha slot is left out and may stay null, so readers must allow for that. The numbers are
// copied into the curves: a later setStartPos or setEndPos does not bend them.
void BBHColumn::fillEmptyCurves() {
  const std::pair<vec3_s, vec3_s> ranges[] = {{startPos_, endPos_}, {startScale_, endScale_}, {startRot_, endRot_}};
  for (size_t slot = 0; slot < kAlpha; ++slot) {
    if (curveGenerators_[slot]) continue;
    // The slot divided by three picks the range and the remainder picks the axis. Slot 4, kScaleY,
    // gives 4 / 3 = 1 for scale and 4 % 3 = 1 for y.
    const auto& [from, to] = ranges[slot / 3];
    curveGenerators_[slot] = makeRef<BBHCurveGenerator>(0, component(from, slot % 3), component(to, slot % 3));
  }
}

// ---- notes ----

void BBHColumn::addTap(const Ref<BBHTap>& tap) {
  if (!tap) return;
  // Only waiting notes are compared, as streamed ones have left the list. The note goes to the end
  // without sorting, so notes must be added in order of start time: streamTapsIn stops at the
  // first one beyond its horizon.
  for (const id& object : *taps_) {
    if (tap->compareStartTime(static_cast<BBHTap*>(object.get())) == NSOrderedSame) return;
  }
  taps_->addObject(tap);
}

// To be called once for a note: a second call would list it and count its score again.
void BBHColumn::tapBecameTouchable(BBHTap* tap) {
  if (!tap) return;
  touchableTaps_->addObject(id(tap));
  maximumPossibleScore_ += tap->maximumPossibleScore();
}

// Removes the very same object, not an equal one. The score added when the note became touchable
// stays, so the maximum keeps growing through the song.
void BBHColumn::tapBecameUntouchable(BBHTap* tap) {
  if (tap) touchableTaps_->removeObjectIdenticalTo(id(tap));
}

// ---- update ----

void BBHColumn::updateWithTimeDeltaTime(double time, double deltaTime) {
  // Streaming comes first, so that the new notes are already children when the base class updates
  // the tree.
  streamTapsIn(time);
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
  pulse(deltaTime);
}

void BBHColumn::streamTapsIn(double time) {
  if (time + timeWindow_ < nextTapReloadTime_) return;
  const double horizon = time + kStreamingHorizon * timeWindow_;
  NSUInteger taken = 0;
  while (taken < taps_->count() && static_cast<BBHTap*>(taps_->objectAtIndex(taken).get())->startTime() <= horizon) {
    auto* tap = static_cast<BBHTap*>(taps_->objectAtIndex(taken).get());
    // Rolled once, on entering the scene. Other kinds use up no random numbers.
    if (tap->type() == BBHTap::kPlain) rollBonus(*tap);
    addChild(Ref<BBHTap>(tap));
    ++taken;
  }
  // Removed only after the walk: until then the indices hold still and the array keeps the notes
  // alive behind the raw pointers.
  for (; taken > 0; --taken) taps_->removeObjectAtIndex(0);
  nextTapReloadTime_ = horizon;
}

// The likelihood is scaled to the range of the draw: 0.25 wins when the draw is below 536870912. A
// number is drawn even at a likelihood of 0, and winners draw a second one, so adding or dropping
// a draw changes what a given seed replays.
void BBHColumn::rollBonus(BBHTap& tap) {
  // Drawn from the game's seeded source, in the C library's range.
  if (!(bonusTapLikelihood() * 2147483648.0f > float(game_random::next()))) return;
  tap.setBonusMultiplier(game_random::next() % kGoldOneIn == 0 ? kGoldMultiplier : kSilverMultiplier);
}

// Falls back to 0, meaning no bonus, when there is no controller, game or player at the index.
// BBHGame::teardown clears the player list, which ends up here too. The index is tested for being
// negative before it is made unsigned.
float BBHColumn::bonusTapLikelihood() {
  const auto* controller = dynamic_cast<BBHGameController*>(gameController().get());
  const Ref<BBHGame> game = controller ? controller->game() : nullptr;
  const Ref<NSArray> players = game ? game->players() : nullptr;
  if (!players || playerIndex_ < 0 || NSUInteger(playerIndex_) >= players->count()) return 0.0f;
  const auto player = castRef<BBHGamePlayer>(players->objectAtIndex(NSUInteger(playerIndex_)));
  return player ? player->bonusTapLikelihood() : 0.0f;
}

// Half alpha is reached in about 0.5 s and gone again in about 0.33 s. The limit is tested before
// the step, so a step may end slightly past it: 0.49 plus a frame of 1/30 s gives about 0.52.
void BBHColumn::pulse(double deltaTime) {
  if (!pulseQuad_) return;
  const float alpha = pulseQuad_->alpha();
  if (columnStreak_ >= kPulseStreak && alpha < kPulseMaximumAlpha) {
    pulseQuad_->setAlpha(float(alpha + deltaTime));
  } else if (columnStreak_ < kPulseStreak && alpha > 0) {
    pulseQuad_->setAlpha(float(alpha - kPulseFadeRate * deltaTime));
  } else {
    // Nothing changed, so the mesh need not be rebuilt.
    return;
  }
  pulseQuad_->updateMesh();
}

// ---- drawing ----

void BBHColumn::drawWithRenderer(BBHRenderer* renderer) {
  if (!renderer) return;
  if (pulseQuad_ && pulseQuad_->alpha() > 0) renderer->submitMeshShader(pulseQuad_.get(), pulseQuad_->shader().get());
  if (!shouldBatchTapMeshSubmission()) {
    BBHGameEntity::drawWithRenderer(renderer);
    return;
  }
  // The mesh is kept from frame to frame; without emptying it, the notes of the last frame would
  // be drawn again.
  tapMesh_->removeAllMeshes();
  const Ref<BBHShader> shader = tapShader();
  for (size_t i = 0; i < children().size(); ++i) {
    BBHGameEntity* child = children()[i].get();
    auto* tap = dynamic_cast<BBHTap*>(child);
    // A note joins the batch only if it has the lane's own shader, as one submission carries one
    // shader. Bonus notes with another shader take the other branch.
    if (tap && tap->shader() == shader) {
      tap->appendToMutableMesh(tapMesh_.get());
      // The head of a hold note is in the batch, but its tail is drawn apart.
      if (tap->type() == BBHTap::kHold) tap->drawTapAndHoldTailWithRenderer(renderer);
    } else {
      // The two transform calls must stay paired, or the transform of one child would carry over
      // to the next.
      child->applyTransform();
      child->drawWithRenderer(renderer);
      child->unapplyTransform();
    }
  }
  renderer->submitMeshShader(tapMesh_.get(), shader.get());
}

// ---- registration ----

namespace {
Ref<BBHGameEntity> makeColumn(id gameController, Ref<NSDictionary> settings) {
  return makeRef<BBHColumn>(gameController, settings);
}
// Puts NSNull where a slot has no curve, so the index in the list still equals the slot and alpha
// stays at 9.
Ref<NSArray> curveGeneratorList(BBHColumn* column) {
  std::vector<id> curves;
  for (const auto& curve : column->curveGenerators()) curves.push_back(curve ? id(curve) : id(NSNull::null()));
  return NSArray::arrayWithVector(std::move(curves));
}
}  // namespace

// The names given here are what scripts use, so renaming one breaks themes. A property with a
// getter alone is read-only to them.
BOPBOP_REGISTER(BBHColumn) {
  using C = BBHColumn;
  // Themes that come with downloaded songs add lanes too.
  cls.scriptable();
  cls.classMethod<&makeColumn>("initWithGame:settings:");
  cls.classMethod<&C::shouldBatchTapMeshSubmission>("shouldBatchTapMeshSubmission");
  cls.method<&C::makeCurveGeneratorForPropertyFromDictionary>("makeCurveGeneratorForProperty:fromDictionary:");
  cls.method<&C::addTap>("addTap:");
  cls.method<&C::tapBecameTouchable>("tapBecameTouchable:");
  cls.method<&C::tapBecameUntouchable>("tapBecameUntouchable:");
  cls.method<&C::getEndPosX>("getEndPosX");
  cls.method<&C::getEndPosY>("getEndPosY");
  cls.property<&C::taps>("taps");
  cls.property<&C::touchableTaps>("touchableTaps");
  cls.property<&C::columnSettings>("columnSettings");
  cls.property<&curveGeneratorList>("curveGenerators");
  cls.property<&C::startPos, &C::setStartPos>("startPos");
  cls.property<&C::endPos, &C::setEndPos>("endPos");
  cls.property<&C::positionEaseTypes, &C::setPositionEaseTypes>("positionEaseTypes");
  cls.property<&C::scaleEaseTypes, &C::setScaleEaseTypes>("scaleEaseTypes");
  cls.property<&C::timeWindow, &C::setTimeWindow>("timeWindow");
  cls.property<&C::claimedNote, &C::setClaimedNote>("claimedNote");
  cls.property<&C::claimedNoteTapType, &C::setClaimedNoteTapType>("claimedNoteTapType");
  cls.property<&C::claimedNoteWindowStartTime, &C::setClaimedNoteWindowStartTime>("claimedNoteWindowStartTime");
  cls.property<&C::claimedNoteWindowDuration, &C::setClaimedNoteWindowDuration>("claimedNoteWindowDuration");
  cls.property<&C::columnId, &C::setColumnId>("columnId");
  cls.property<&C::columnStreak, &C::setColumnStreak>("columnStreak");
  cls.property<&C::playerIndex, &C::setPlayerIndex>("playerIndex");
  cls.property<&C::tapHoldEmitFrequency, &C::setTapHoldEmitFrequency>("tapHoldEmitFrequency");
  // The shaders are registered as Assign to match the Weak fields: setting one does not keep it
  // alive.
  cls.property<&C::tapShader, &C::setTapShader>("tapShader", {.storage = PropertyStorage::Assign});
  cls.property<&C::tapFlashShader, &C::setTapFlashShader>("tapFlashShader", {.storage = PropertyStorage::Assign});
  cls.property<&C::tapHoldShader, &C::setTapHoldShader>("tapHoldShader", {.storage = PropertyStorage::Assign});
  cls.property<&C::tapHoldActiveShader, &C::setTapHoldActiveShader>("tapHoldActiveShader",
                                                                     {.storage = PropertyStorage::Assign});
  cls.property<&C::pulseQuad, &C::setPulseQuad>("pulseQuad");
  cls.property<&C::colorChangeSpritePath, &C::setColorChangeSpritePath>("colorChangeSpritePath");
  cls.property<&C::maximumPossibleScore>("maximumPossibleScore");
  cls.property<&C::noTapFall, &C::setNoTapFall>("noTapFall");
}
