#include "gameplay/BBHGame.h"

#include "gameplay/BBHGameController.h"
#include "platform/foundation/NSTimer.h"
#include "platform/runtime/ClassBuilder.h"

BBHGame::BBHGame(BBHGameController* gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(id(gameController)),
      gameSettings_(settings ? castRef<NSDictionary>(settings->copy()) : NSDictionary::dictionary()) {}

void BBHGame::setup() {}

void BBHGame::start() {}

void BBHGame::stop() {}

void BBHGame::teardown() {
  removeAllChildren();
  cullDeadChildren();
}

void BBHGame::tick(NSTimer*) {}

void BBHGame::pause() { paused_ = true; }

void BBHGame::resume() { paused_ = false; }

void BBHGame::finish() {
  const id firstPlayer = gamePlayers_->firstObject();
  callFunctionArguments("playerCompletedGame", firstPlayer ? NSArray::arrayWithObject(firstPlayer) : NSArray::array());
}

void BBHGame::enterHavocMode() { havocMode_ = true; }

void BBHGame::exitHavocMode() { havocMode_ = false; }

double BBHGame::gameTime() const { return 0; }

double BBHGame::gameDuration() const { return 0; }

void BBHGame::callFunctionArguments(std::string_view, const Ref<NSArray>&) {}

bool BBHGame::challengeMode() const { return false; }

Ref<NSArray> BBHGame::players() const { return gamePlayers_; }

id BBHGame::track() const { return nullptr; }

BOPBOP_REGISTER(BBHGame) {
  cls.property<&BBHGame::settings>("settings");
  cls.property<&BBHGame::players>("players");
  cls.property<&BBHGame::track>("track");
  cls.property<&BBHGame::scriptHash>("scriptHash");
  cls.property<&BBHGame::gameTime>("gameTime");
  cls.property<&BBHGame::gameDuration>("gameDuration");
  cls.property<&BBHGame::challengeMode>("challengeMode");
  cls.property<&BBHGame::havocMode>("havocMode");
  cls.method<&BBHGame::isPaused>("isPaused");
  cls.method<&BBHGame::pause>("pause");
  cls.method<&BBHGame::resume>("resume");
  cls.method<&BBHGame::tick>("tick:");
}
