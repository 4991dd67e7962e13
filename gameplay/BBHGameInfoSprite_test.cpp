// The song information box that showed while the game loaded becomes a sprite at the start,
// drifting up and fading out.

#include <gtest/gtest.h>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHInfoBox.h"
#include "gameplay/testing/ScriptFixture.h"
#include "scene/BBHShader.h"
#include "scene/BBHSprite.h"

namespace {

class BBHGameInfoSpriteTest : public BBHGameScriptTest {
 protected:
  // A game of the kind whose settings carry the song's box, centred at (160, 200).
  BBHGame& startGameWithInfoBox(const Kind& kind) {
    writeScripts(kScriptDefaults, "");
    tearDownGames();
    controller = makeRef<BBHGameController>();
    controller->view()->setFrame(UIScreen::mainScreen()->bounds());
    controllers.push_back(controller);
    const Ref<UIView> box = BBHInfoBox::infoBoxWithTrack(track);
    box->setCenter(CGPointMake(160, 200));
    const auto settings = gameSettings(track, kind);
    settings->setObjectForKey(box, kBBHGameInfoView);
    controller->setupGameWithSettings(settings);
    BBHGame& game = *controller->game();
    game.start();
    return game;
  }
  // The game's children drawn with the box's shader.
  static std::vector<Ref<BBHSprite>> infoSprites(BBHGame& game) {
    game.attachNewChildren();
    std::vector<Ref<BBHSprite>> found;
    for (const auto& child : game.children()) {
      const auto sprite = castRef<BBHSprite>(child);
      if (sprite && sprite->shader() && sprite->shader()->sortOrder() == 150) found.push_back(sprite);
    }
    return found;
  }
};

}  // namespace

TEST_F(BBHGameInfoSpriteTest, BoxDriftsUpAndFadesOutsideChallenges) {
  for (const PlayerCountCase& c : kPlayerCounts) {
    SCOPED_TRACE(c.name);
    BBHGame& game = startGameWithInfoBox(c.kind);
    const auto sprites = infoSprites(game);
    if (c.kind.challenge) {
      EXPECT_TRUE(sprites.empty());
      continue;
    }
    ASSERT_EQ(sprites.size(), 1u);
    const Ref<BBHSprite>& sprite = sprites[0];
    // The snapshot of the whole box.
    EXPECT_EQ(sprite->shader()->getWidth(), 255);
    EXPECT_EQ(sprite->shader()->getHeight(), 116);
    EXPECT_FLOAT_EQ(sprite->pos().x, 160);
    EXPECT_FLOAT_EQ(sprite->pos().y, 200);
    for (int frame = 1; frame <= 30; ++frame) game.updateWithTimeDeltaTime(frame / 30.0, 1.0 / 30);
    EXPECT_NEAR(sprite->alpha(), 1.0f - 0.48f, 1e-3);
    EXPECT_LT(sprite->pos().y, 200 - 10);  // about 15 points up after a second at -30
    EXPECT_FLOAT_EQ(sprite->pos().x, 160);
  }
}

TEST_F(BBHGameInfoSpriteTest, GameWithoutABoxStartsWithoutTheSprite) {
  writeScripts(kScriptDefaults, "");
  BBHGame& game = makeGameOfKind({});
  game.start();
  EXPECT_TRUE(infoSprites(game).empty());
}
