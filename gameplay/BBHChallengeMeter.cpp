// The challenge meter: making · scores and lead · names and colour · update and drawing ·
// registration

#include "gameplay/BBHChallengeMeter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/SettingsList.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHRenderer.h"

namespace {

// In vertical mode the needle runs 4 points left of the bar's centre line.
constexpr float kVerticalNeedleOffset = 4;
// Names sit 8 points above the bar, their scores 18 points below the names; each name keeps 10
// points clear of the needle's travel.
constexpr float kNameRise = 8;
constexpr float kScoreDrop = 18;
constexpr float kNameMargin = 10;
// The second name sits this much further left than a mirror image of the first: on a bar 320 wide
// with a room of 90 it is centred at 320 - 45 - 5 = 270.
constexpr float kSecondNameInset = 5;

// Null when the settings hold no name under the key. The meter copes with that: drawWithRenderer
// skips a part without a shader, and setPlayerNames counts a missing bar shader as sort order 0.
Ref<BBHShader> namedShader(const NSDictionary& settings, std::string_view key) {
  const auto name = castRef<NSString>(settings.objectForKey(key));
  return name ? BBHShader::shaderNamed(name) : nullptr;
}

Ref<NSDictionary> scoreDisplaySettings(const NSDictionary& settings, NSUInteger player) {
  return castRef<NSDictionary>(SettingsList(settings.objectForKey("scoreDisplays")).objectAtIndex(player));
}

}  // namespace

// ---- making ------------------------------------------------------------------------------------

BBHChallengeMeter::BBHChallengeMeter(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(gameController, settings) {
  // An empty dictionary stands in for null settings, so the lookups below need no check of their
  // own.
  const Ref<NSDictionary> given = settings ? settings : NSDictionary::dictionary();
  backgroundShader_ = namedShader(*given, "backgroundShader");
  needleShader_ = namedShader(*given, "needleShader");
  const vec3_s barAt = vec3_from_array(given->objectForKey("backgroundPosition"));
  backgroundMesh_ = BBHQuad::quadWithSizePosition(vec2_from_array(given->objectForKey("backgroundSize")), barAt);
  // Without this setting the span stays 0 and the needle's target is the bar's centre whatever the
  // lead.
  if (const auto span = settingsNumber(given.get(), "needleSpan")) needleSpan_ = span->floatValue();
  verticalMode_ = settingsBool(given.get(), "verticalMode");
  const vec3_s needleAt = verticalMode_ ? vec3_s{barAt.x - kVerticalNeedleOffset, barAt.y, barAt.z} : barAt;
  needleMesh_ = BBHQuad::quadWithSizePosition(vec2_from_array(given->objectForKey("needleSize")), needleAt);
  player1ScoreDisplay_ = BBHScoreDisplay::scoreDisplayWithGameSettings(gameController, scoreDisplaySettings(*given, 0));
  player2ScoreDisplay_ = BBHScoreDisplay::scoreDisplayWithGameSettings(gameController, scoreDisplaySettings(*given, 1));
  // Has to follow the bar, the span and the score displays, all of which setPlayerNames uses. It
  // also moves the score displays, so their positions from the settings last only when
  // "noPlayerNames" is there. The key's presence decides, not its value: even 0 turns the names
  // off.
  if (!given->objectForKey("noPlayerNames")) setPlayerNames(NSArray::arrayWithObjects({"You", "Challenger"}));
  // Puts the target on the bar's centre, where the needle already is, so a new meter stands still.
  // It reads the bar's mesh and the mode, which must be set by now.
  setWinningness(0);
}

// ---- scores and lead ---------------------------------------------------------------------------

void BBHChallengeMeter::updateScoreForPlayer(int32_t score, int32_t player) {
  // Also protects the index below: a negative player would become a huge size_t.
  if (player != 0 && player != 1) return;
  scores_[size_t(player)] = score;
  (player == 0 ? player1ScoreDisplay_ : player2ScoreDisplay_)->setNumber(score);
  // The difference of two scores can pass the 32-bit range.
  const int64_t lead = int64_t(scores_[1]) - int64_t(scores_[0]);
  // Scores of 0 and 15000 give 15000 / 30000 = 0.5. Larger leads pass 1 and are held there by
  // setWinningness.
  setWinningness(float(lead) / kFullLead);
}

// Moves only the target; the needle itself follows in updateWithTimeDeltaTime.
void BBHChallengeMeter::setWinningness(float winningness) {
  winningness_ = std::clamp(winningness, -1.0f, 1.0f);
  const vec3_s barAt = backgroundMesh_->position();
  // The target is a y in vertical mode despite its name. With the bar at x = 160, a span of 120
  // and a winningness of 0.5 it is 160 + 60 · 0.5 = 190.
  needleTargetXPosition_ = (verticalMode_ ? barAt.y : barAt.x) + 0.5f * needleSpan_ * winningness_;
}

// ---- names and colour --------------------------------------------------------------------------

void BBHChallengeMeter::setPlayerNames(const id& names) {
  const Ref<UIFont> font = UIFont::boldSystemFontOfSize(kNameFontSize);
  const float barWidth = backgroundMesh_->size().x;
  // The width left for a name on either side of the needle's travel: (320 - 120) / 2 - 10 = 90.
  // The labels' x values below count from 0, taking the bar to start there.
  const float room = (barWidth - needleSpan_) * 0.5f - kNameMargin;
  const float line = backgroundMesh_->position().y - kNameRise;
  // One above the bar, so that the text is drawn over it.
  const int32_t sortOrder = (backgroundShader_ ? backgroundShader_->sortOrder() : 0) + 1;
  // Makes a new shader and quad for the name each time, so names can be set again at any moment,
  // and hangs the player's score under it.
  auto label = [&](NSUInteger index, float x, Ref<BBHShader>& shader, Ref<BBHQuad>& quad, BBHScoreDisplay& display) {
    const auto name = castRef<NSString>(SettingsList(names).objectAtIndex(index));
    const Ref<NSString> text = name ? name : NSString::string();
    shader = BBHShader::shaderWithStringFont(text, font);
    shader->setSortOrder(sortOrder);
    // A span nearly as wide as the bar makes the room negative, so it is held at 0. A longer name
    // is clipped to the room. Without a font the quad has no size.
    const CGSize needed = font ? UIStringDrawing::sizeWithFont(text->utf8(), *font, std::max(room, 0.0f), UILineBreakMode::clip)
                               : CGSize{};
    quad = BBHQuad::quadWithSizePosition({float(needed.width), float(needed.height)}, {x, line, 0});
    quad->updateMesh();
    if (display.shader()) display.shader()->setSortOrder(sortOrder);
    display.setPosition({x, line + kScoreDrop, 0});
  };
  label(0, 0.5f * room, player1NameShader_, player1NameMesh_, *player1ScoreDisplay_);
  label(1, barWidth - 0.5f * room - kSecondNameInset, player2NameShader_, player2NameMesh_, *player2ScoreDisplay_);
}

void BBHChallengeMeter::setBackgroundColorFromArray(const id& color) {
  backgroundMesh_->setColor(color_from_array(color));
  // Carries the new colour into the vertices, which would otherwise keep the old one.
  backgroundMesh_->updateMesh();
}

// ---- update and drawing ------------------------------------------------------------------------

float BBHChallengeMeter::needleCoordinate() const {
  return verticalMode_ ? needleMesh_->position().y : needleMesh_->position().x;
}

void BBHChallengeMeter::updateWithTimeDeltaTime(double time, double deltaTime) {
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
  float c = needleCoordinate();
  // Within a point of the target the needle rests; stepping on would make it swing to and fro
  // round a target between two steps. From 160 to 220 it takes 59 steps and stops at 219. The step
  // is per call and does not scale with deltaTime.
  if (std::fabs(c - needleTargetXPosition_) > 1.0f) c = c > needleTargetXPosition_ ? c - 1 : c + 1;
  const vec3_s needleAt = needleMesh_->position();
  // The needle's place is kept only in its mesh. Across its travel it is tied to the bar in
  // vertical mode and keeps its own y otherwise.
  needleMesh_->setPosition(verticalMode_ ? vec3_s{backgroundMesh_->position().x - kVerticalNeedleOffset, c, 0}
                                         : vec3_s{c, needleAt.y, 0});
  // Not in the tree, so their bob runs from here.
  player1ScoreDisplay_->updateWithTimeDeltaTime(time, deltaTime);
  player2ScoreDisplay_->updateWithTimeDeltaTime(time, deltaTime);
}

void BBHChallengeMeter::drawWithRenderer(BBHRenderer* renderer) {
  BBHGameEntity::drawWithRenderer(renderer);
  if (!renderer) return;
  // The entity's rotation is handed to the bar and the needle at each draw; the names are not
  // turned with them.
  backgroundMesh_->setRot(rotation());
  needleMesh_->setRot(rotation());
  // The order here is the order of submission: bar, needle, names, and the scores after the loop.
  const std::pair<BBHQuad*, BBHShader*> parts[] = {{backgroundMesh_.get(), backgroundShader_.get()},
                                                   {needleMesh_.get(), needleShader_.get()},
                                                   {player1NameMesh_.get(), player1NameShader_.get()},
                                                   {player2NameMesh_.get(), player2NameShader_.get()}};
  for (const auto& [mesh, shader] : parts) {
    // The name parts are null until setPlayerNames has run.
    if (mesh && shader) renderer->submitMeshShader(mesh, shader);
  }
  player1ScoreDisplay_->drawWithRenderer(renderer);
  player2ScoreDisplay_->drawWithRenderer(renderer);
}

// ---- registration ------------------------------------------------------------------------------

namespace {
Ref<BBHGameEntity> makeChallengeMeter(id gameController, Ref<NSDictionary> settings) {
  return makeRef<BBHChallengeMeter>(gameController, settings);
}
}  // namespace

BOPBOP_REGISTER(BBHChallengeMeter) {
  using M = BBHChallengeMeter;
  cls.scriptable();
  // Scripts and call sites find the methods by these selector strings, so changing one breaks its
  // callers without a compile error.
  cls.classMethod<&makeChallengeMeter>("initWithGame:settings:");
  cls.method<&M::updateScoreForPlayer>("updateScore:forPlayer:");
  cls.method<&M::setWinningness>("setWinningness:");
  cls.property<&M::winningness>("winningness");
  cls.method<&M::setPlayerNames>("setPlayerNames:");
  cls.method<&M::setBackgroundColorFromArray>("setBackgroundColorFromArray:");
  cls.property<&M::backgroundShader>("backgroundShader");
  cls.property<&M::needleShader>("needleShader");
  cls.property<&M::player1NameShader>("player1NameShader");
  cls.property<&M::player2NameShader>("player2NameShader");
  cls.property<&M::backgroundMesh>("backgroundMesh");
  cls.property<&M::needleMesh>("needleMesh");
  cls.property<&M::player1NameMesh>("player1NameMesh");
  cls.property<&M::player2NameMesh>("player2NameMesh");
  cls.property<&M::player1ScoreDisplay>("player1ScoreDisplay");
  cls.property<&M::player2ScoreDisplay>("player2ScoreDisplay");
}
