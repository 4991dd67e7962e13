// Sprites and their kin on a real headless GL context, driven by a heartbeat on the virtual clock:
// settings, the quad, lifetimes and fades, degradation at low frame rates, text, particles, bonus.

#include "scene/BBHSprite.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "scene/BBHBonus.h"
#include "scene/BBHFrameRateSource.h"
#include "scene/BBHTapAndHoldParticle.h"
#include "scene/BBHTextEntity.h"
#include "scene/testing/RendererFixture.h"

// Exact comparison without tolerance, for EXPECT_EQ on vectors. They stand outside the unnamed
// namespace because gtest makes the comparison in its own templates and finds the operators
// through the namespace of their arguments.
inline bool operator==(vec2_s a, vec2_s b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(vec3_s a, vec3_s b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

namespace {

// Stands in for the game controller that entities receive. A test writes rate directly, and the
// sprite under test reads it back through currentFrameRate to decide whether to degrade.
class RateController : public NSObject, public BBHFrameRateSource {
 public:
  float currentFrameRate() override { return rate; }
  float rate = 30;
};

// Holds one entity tree under a root, a recording shader and a timer that drives both update and
// draw. Tests add sprites to the root, let virtual time pass with beatFor and then read the
// sprite's state, or the log of the last frame.
class BBHSpriteTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    // The shader reports a size of 64 x 32, which a sprite takes over when its settings give no
    // size. Its draws go into log, where tests count them and compare their meshes.
    picture = makeRef<RecordingShader>("picture", 0, &log, vec2_s{64, 32});
    BBHShader::registerShaderForName(picture, "picture"_ns);
  }
  void TearDown() override {
    // The registry is class-wide and would otherwise keep the shader, with its pointer to this
    // fixture's log, beyond the test.
    BBHShader::clearNamedShaders();
    RendererFixture::TearDown();
  }

  // Attaches at once, so that the sprite has its parent before the first beat, and returns it for
  // use in the same expression.
  Ref<BBHSprite> add(const Ref<BBHSprite>& sprite) {
    root->addChild(sprite);
    root->attachNewChildren();
    return sprite;
  }
  // Heartbeats of 1/30 s that update the tree and draw it, for `seconds` of virtual time.
  void beatFor(double seconds) {
    // The timer is made on the first call and kept, so later calls continue the same series of
    // beats. Times therefore add up: beatFor(2.0) followed by beatFor(0.6) ends at 2.6 s.
    if (!heartbeat) {
      heartbeat = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1.0 / 30, true, [this](NSTimer*) {
        const double now = time.elapsed();
        root->updateWithTimeDeltaTime(now, now - last);
        last = now;
        // Cleared on each beat before drawing, so after beatFor the log holds the draws of the
        // last frame alone and its size is a count per frame.
        log.clear();
        renderer->setFrameTime(now);
        renderer->beginFrame();
        root->drawWithRenderer(renderer.get());
        renderer->endFrame();
      });
    }
    time.runFor(seconds);
  }

  // Declared before the timer and the entities, so the virtual clock is in place when they are
  // made and is destroyed after them.
  VirtualTimeScope time;
  Ref<RateController> controller = makeRef<RateController>();
  Ref<BBHGameEntity> root = makeRef<BBHGameEntity>(controller);
  Ref<BBHShader> picture;
  Ref<NSTimer> heartbeat;
  // Virtual time of the previous beat. It starts at 0, so the first delta runs from the start of
  // the clock.
  double last = 0;
};

TEST_F(BBHSpriteTest, SettingsGiveTheShadersQuadOrTheWhiteOneThenTheSpriteKeys) {
  const auto known = BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns},
                                                             {"position", NSArray::arrayWithObjects({10, 20, 0})}}));
  EXPECT_EQ(known->quad()->shader().get(), picture.get());
  EXPECT_EQ(known->size(), (vec2_s{64, 32}));
  EXPECT_EQ(known->pos(), (vec3_s{10, 20, 0}));
  EXPECT_EQ(known->lifetime(), BBHSprite::kDefaultLifetime);
  EXPECT_EQ(known->alpha(), 1.0f);
  EXPECT_EQ(known->textureTimeScale(), 1.0f);

  // A name missing from the registry still gives a usable sprite: a quad without a shader, 320 x
  // 240 in size, at a default position of (160, 240).
  const auto unknown = BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "nothing"_ns}}));
  EXPECT_FALSE(unknown->quad()->shader());
  EXPECT_EQ(unknown->quad()->size(), (vec2_s{320, 240}));
  EXPECT_EQ(unknown->pos(), (vec3_s{160, 240, 0}));

  const auto keyed = BBHSprite::create(
      controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns},
                            {"size", NSArray::arrayWithObjects({100, 50})},
                            {"color", NSArray::arrayWithObjects({1, 0, 0, 1})},
                            {"alpha", 0.5},
                            {"lifetime", 4},
                            {"textureTimeOffset", 2.5},
                            {"textureTimeScale", 2},
                            {"minimumFrameRate", 20},
                            {"textureCoordinates", NSArray::arrayWithObjects(
                                                       {NSArray::arrayWithObjects({0, 0}), NSArray::arrayWithObjects({0.5, 0}),
                                                        NSArray::arrayWithObjects({0, 0.5}), NSArray::arrayWithObjects({0.5, 0.5})})}}));
  EXPECT_EQ(keyed->size(), (vec2_s{100, 50}));
  EXPECT_EQ(keyed->alpha(), 0.5f) << "entity keys read again over the sprite defaults";
  EXPECT_EQ(keyed->lifetime(), 4.0f);
  EXPECT_EQ(keyed->minimumFrameRate(), 20.0f);
  EXPECT_EQ(keyed->quad()->verts()[0].color.r, 255);
  EXPECT_EQ(keyed->quad()->verts()[0].color.g, 0);
  // The first vertex does not take the first pair of the list, which is (0, 0): an s of 0.5 can
  // come only from the second or the fourth pair.
  EXPECT_EQ(keyed->quad()->verts()[0].texcoord.s, 0.5f);
  add(keyed);
  // The last beat falls at about 1.0 s, which gives 1.0 × 2 + 2.5 = 4.5 on the quad's clock. One
  // beat more or less moves that by 2 / 30, about 0.067, hence the tolerance of 0.07.
  beatFor(1.01);
  // The quad's clock: song time × scale + offset.
  EXPECT_NEAR(keyed->quad()->frameTime(), 1.0 * 2 + 2.5, 0.07);
  EXPECT_EQ(keyed->quad()->size(), (vec2_s{100, 50}));
}

TEST_F(BBHSpriteTest, AnimatorsOfTheSettingsAreAddedOnce) {
  const auto animator = NSDictionary::dictionaryWithEntries(
      {{"type", "float"}, {"animatedProperty", "alpha"}, {"targetValue", 0.5}, {"duration", 1}});
  const auto sprite = add(BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"animators", NSArray::arrayWithObject(animator)}})));
  // The second call, after the one in add, must not turn the same settings into another animator
  // child.
  sprite->attachNewChildren();
  EXPECT_EQ(sprite->children().size(), 1u);
}

TEST_F(BBHSpriteTest, ShaderByNameKeepsTheCurrentOneForAnUnknownName) {
  const auto sprite = BBHSprite::createWithShader(controller, nullptr, {0, 0, 0});
  EXPECT_EQ(sprite->quad()->size(), (vec2_s{320, 240}));
  // A sprite made straight from a shader starts with a texture time scale of 0, while one made
  // from settings starts with 1.
  EXPECT_EQ(sprite->textureTimeScale(), 0.0f);
  sprite->setShaderByName("picture"_ns);
  EXPECT_EQ(sprite->shader().get(), picture.get());
  sprite->setShaderByName("nothing"_ns);
  EXPECT_EQ(sprite->shader().get(), picture.get());
}

TEST_F(BBHSpriteTest, ClassesAnswerTheMakersOtherCodeCallsByName) {
  // These calls go by selector string to the class object, so they pass only if the class is
  // registered under that name with a maker of matching arguments.
  static CallSite<id(id, Ref<BBHShader>, vec3_s)> make("initWithGame:shader:position:");
  static CallSite<id(id, Ref<BBHShader>)> makeBonus("initWithGame:shader:");
  static CallSite<id(id, Ref<NSDictionary>)> makeWithSettings("initWithGame:settings:");
  for (const char* name : {"BBHSprite", "BBHTapAndHoldParticle"}) {
    const id made = make(NSClassFromString(name), id(controller), picture, vec3_s{1, 2, 3});
    ASSERT_TRUE(made);
    // Checks the exact class: a particle class that merely inherited the sprite's maker would hand
    // back a plain BBHSprite here.
    EXPECT_EQ(made->objectClass(), NSClassFromString(name));
    EXPECT_EQ(castRef<BBHSprite>(made)->pos(), (vec3_s{1, 2, 3}));
  }
  const id text = makeWithSettings(NSClassFromString("BBHTextEntity"), id(controller), NSDictionary::dictionary());
  EXPECT_EQ(text->objectClass(), NSClassFromString("BBHTextEntity"));
  const id bonus = makeBonus(NSClassFromString("BBHBonus"), id(controller), picture);
  ASSERT_TRUE(bonus);
  bonus->setValueForKey(NSNumber::numberWithFloat(2), "fadeOutSpeed");
  EXPECT_EQ(castRef<BBHBonus>(bonus)->fadeOutSpeed(), 2.0f);
}

TEST_F(BBHSpriteTest, LifetimeEndsWithItsFadeAndTheSpriteIsRemovedAtTheNextUpdate) {
  const auto sprite = add(BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns}, {"lifetime", 3}})));
  // With a lifetime of 3 s and a fade of 1 s, alpha stays at 1 until 2 s, is 0.5 at 2.5 s and
  // reaches 0 at 3 s.
  sprite->setEndOfLifeFadeoutTime(1);
  struct Step {
    double until;
    float alpha;
    float tolerance;
  };
  // The first step allows no deviation, because the fade has not begun. The others allow 0.04, a
  // little more than the 1/30 that alpha loses in one beat.
  for (const Step& step : {Step{1.99, 1.0f, 0.0f}, Step{2.5, 0.5f, 0.04f}, Step{2.99, 0.0f, 0.04f}}) {
    // The steps hold absolute times, so the time already elapsed is taken off.
    beatFor(step.until - time.elapsed());
    EXPECT_NEAR(sprite->alpha(), step.alpha, step.tolerance) << step.until;
    EXPECT_EQ(sprite->parent().get(), root.get());
  }
  beatFor(0.1);
  EXPECT_FALSE(sprite->parent());
}

TEST_F(BBHSpriteTest, BelowItsMinimumFrameRateASpriteFadesOutHidesAndComesBackLater) {
  const auto sprite = add(BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns}, {"minimumFrameRate", 20}})));
  const auto child = BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns}}));
  sprite->addChild(child);
  // 15 is below the sprite's minimum of 20. The fade starts on the first beat after 2 s, at about
  // 2.03 s, and lasts one second, so the sprite is hidden from about 3.03 s.
  controller->rate = 15;
  beatFor(2.0);
  EXPECT_EQ(sprite->degradationState(), BBHSprite::kDegradationNormal) << "no change in the first 2 s";
  beatFor(0.6);
  EXPECT_EQ(sprite->degradationState(), BBHSprite::kDegradationFadingOut);
  // At 2.6 s the fade has run for a little under 0.6 s, which leaves the quad's alpha near 0.45.
  EXPECT_NEAR(sprite->quad()->alpha(), 0.45, 0.05);
  beatFor(0.5);
  EXPECT_EQ(sprite->degradationState(), BBHSprite::kDegradationHidden);
  const double hiddenAt = sprite->lastDegradationStateChange();
  EXPECT_NEAR(hiddenAt, 3.03, 0.05);
  beatFor(0.1);
  EXPECT_TRUE(log.empty()) << "neither the sprite nor its children are drawn";
  // Lifetime goes down with updates, so an unchanged value half a second later shows that the
  // hidden sprite's own update did not spend it.
  const float lifetime = sprite->lifetime();
  beatFor(0.5);
  EXPECT_EQ(sprite->lifetime(), lifetime) << "nor updated";

  controller->rate = 20.5;  // not above minimum + 0.5
  // Three seconds is longer than the 2 s wait between changes, so it is the rate of 20.5 and not
  // the wait that keeps the sprite hidden.
  beatFor(3);
  EXPECT_EQ(sprite->degradationState(), BBHSprite::kDegradationHidden);
  controller->rate = 21;
  beatFor(0.1);
  EXPECT_EQ(sprite->degradationState(), BBHSprite::kDegradationFadingIn);
  EXPECT_GT(sprite->lastDegradationStateChange() - hiddenAt, 2.0);
  beatFor(0.5);
  // The fade in also takes one second, so the quad's alpha equals the seconds since the state
  // changed, within about one beat.
  EXPECT_NEAR(sprite->quad()->alpha(), time.elapsed() - sprite->lastDegradationStateChange(), 0.04);
  beatFor(0.6);
  EXPECT_EQ(sprite->degradationState(), BBHSprite::kDegradationNormal);
  // One draw for the sprite and one for its child, which came back with it.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(BBHSpriteTest, AFaintSpriteIsNotSubmittedButItsChildrenAreAndBeforeIt) {
  const auto parent = add(BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns}})));
  const auto child = BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns}}));
  parent->addChild(child);
  beatFor(0.1);
  ASSERT_EQ(log.size(), 2u);
  // The log keeps submission order, so the child's mesh stands first and the parent is drawn over
  // it.
  EXPECT_EQ(log[0].mesh, child->quad().get());
  EXPECT_EQ(log[1].mesh, parent->quad().get());
  // At 0.04 the parent is too faint to be submitted, yet its child must still be. This differs
  // from a hidden sprite, which takes its children with it.
  parent->setAlpha(0.04f);
  beatFor(0.1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].mesh, child->quad().get());
}

TEST_F(BBHSpriteTest, DrawnSpriteShowsItsColourInTheFrame) {
  renderer->setClearColor(make_color(0, 0, 0, 255));
  add(BBHSprite::create(controller, NSDictionary::dictionaryWithEntries({{"shader", "picture"_ns},
                                              {"position", NSArray::arrayWithObjects({100, 100, 0})},
                                              {"color", NSArray::arrayWithObjects({0, 1, 0, 1})}})));
  // Long enough for a single beat, at 1/30 s, and so for one presented frame.
  beatFor(0.04);
  const GLFrame frame = context->readPresentedFrame();
  const uint8_t* inside = frame.pixel(100, 100);
  // The sprite is 64 wide and centred on x = 100, so it ends at 132 and x = 150 shows the clear
  // colour.
  const uint8_t* outside = frame.pixel(150, 100);
  EXPECT_EQ(inside[1], 255);
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(outside[1], 0);
}

TEST_F(BBHSpriteTest, TextEntityTakesItsFontAndTheSizeOfItsText) {
  const auto text = BBHTextEntity::create(controller, NSDictionary::dictionaryWithEntries({{"fontSize", 20}}));
  // Without a position key a text entity sits at the origin, unlike a plain sprite with its
  // default of (160, 240).
  EXPECT_EQ(text->pos(), (vec3_s{0, 0, 0}));
  ASSERT_TRUE(text->font());
  text->setText("100"_ns);
  const CGSize expected = UIStringDrawing::sizeWithFont("100", *text->font());
  EXPECT_EQ(text->size(), (vec2_s{float(expected.width), float(expected.height)}));
  EXPECT_TRUE(text->shader());

  // Without a font setText returns before it makes a shader, so the one for "100" stays.
  text->setFont(nullptr);
  const Ref<BBHShader> before = text->shader();
  text->setText("2"_ns);
  EXPECT_EQ(text->shader().get(), before.get());
}

TEST_F(BBHSpriteTest, ParticleOnlyFadesAndTakesItsPlacementWhenCommitted) {
  const auto particle = BBHTapAndHoldParticle::createWithShader(controller, picture, {10, 10, 0});
  add(particle);
  particle->setVel({100, 0, 0});
  particle->setPos({20, 30, 0});
  particle->setAlpha(0.5f);
  particle->setAlphaVel(-0.25f);
  particle->setLifetime(1);
  // The setters change the particle, and this call carries the placement over to the quad, which
  // is read next without a beat in between.
  particle->commitToSettings();
  EXPECT_EQ(particle->quad()->position(), (vec3_s{20, 30, 0}));
  beatFor(0.5);
  EXPECT_EQ(particle->pos(), (vec3_s{20, 30, 0})) << "no motion";
  // 0.5 − 0.25 × 0.5 = 0.375, and one beat changes alpha by about 0.008.
  EXPECT_NEAR(particle->alpha(), 0.375f, 0.01f);
  EXPECT_EQ(particle->quad()->verts()[0].color.a, uint8_t(int32_t(particle->alpha() * 255)));
  beatFor(0.55);
  EXPECT_LE(particle->lifetime(), 0.0f);
  // The last beat before 1.05 s falls at about 1.03 s and sets the removal time, which is
  // therefore already in the past.
  EXPECT_LT(particle->removalTime(), time.elapsed());
}

TEST_F(BBHSpriteTest, BonusRisesGrowsAndFadesForASecond) {
  const auto bonus = BBHBonus::create(controller, picture);
  root->addChild(bonus);
  root->attachNewChildren();
  // Steps the bonus by hand, ten times 0.1 s, without the timer. The root is not updated, so it
  // has to be told to cull before the parent is checked.
  for (int i = 0; i < 10; ++i) bonus->updateWithTimeDeltaTime(0.1 * (i + 1), 0.1);
  root->cullDeadChildren();
  EXPECT_NEAR(bonus->bonusQuad()->position().y, 190, 0.001);
  EXPECT_EQ(bonus->bonusQuad()->position().x, 160);
  EXPECT_NEAR(bonus->bonusQuad()->size().x, 64 + 20, 0.001);
  EXPECT_NEAR(bonus->bonusQuad()->size().y, 32 + 20, 0.001);
  EXPECT_FALSE(bonus->parent()) << "transparent after one second";
}

}  // namespace
