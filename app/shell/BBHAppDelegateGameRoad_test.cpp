#include <gtest/gtest.h>

#include "app/shell/testing/ShellFixture.h"
#include "gameplay/BBHGameView.h"
#include "platform/runtime/Class.h"
#include "platform/ui/UIInjection.h"

namespace {

class BBHAppDelegateGameRoadTest : public ShellFixture {
 protected:
  BBHAppDelegate& startGame(const char* command = "bopbop://play/paperlanterns/1") {
    BBHAppDelegate& app = launchToHomeScreen();
    EXPECT_TRUE(app.handleCommandURL(url(command)));
    return app;
  }
  // The window's subviews, by what they are.
  std::vector<std::string> windowViews() const {
    std::vector<std::string> names;
    for (const Ref<UIView>& view : delegate->window()->subviews()) {
      if (view == root->view()) {
        names.push_back("menus");
      } else if (view == delegate->loadingView()) {
        names.push_back("shield");
      } else if (view == delegate->infoBox()) {
        names.push_back("info box");
      } else if (view == delegate->loadingSpinner()) {
        names.push_back("spinner");
      } else if (delegate->gameController() && view == delegate->gameController()->gameView()) {
        names.push_back("game");
      } else {
        names.push_back(view->objectClass()->name());
      }
    }
    return names;
  }
};

TEST_F(BBHAppDelegateGameRoadTest, WholeGameComesBackToThePostGameSummary) {
  startGame();
  ui.runFor(100);
  const auto& game = delegate->gameController()->game();
  std::printf("time %f duration %f paused %d\n", game->gameTime(), game->gameDuration(), game->isPaused());
  EXPECT_TRUE(logged("root: post-game summary")) << logText();
}

}  // namespace
