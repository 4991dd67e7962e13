#pragma once
// For tests that draw games of the bundle's own theme and song: the song (without its audio) in a
// fresh home, and one game at a time on a full-screen controller of its own.

#include <filesystem>

#include "gameplay/BBHGameController.h"
#include "gameplay/testing/BundledSong.h"
#include "platform/ui/UIScreen.h"
#include "scene/BBHShader.h"
#include "songs/BBHThemeCenter.h"
#include "songs/testing/SongPackageFixture.h"

class BundledThemeFixture : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    const std::filesystem::path song = copyBundledSongWithoutAudio(useSourceResourcesAsBundle(), documentsTracks());
    track = BBHTrack::createWithContentsOfDirectory(song.string());
  }
  void TearDown() override {
    if (controller) controller->teardownGame();
    BBHShader::clearNamedShaders();
    BBHThemeCenter::resetSharedCenters();
    SongPackageFixture::TearDown();
  }

  // A fresh full-screen controller for the next game; the previous game is torn down.
  BBHGameController& freshController() {
    if (controller) controller->teardownGame();
    controller = makeRef<BBHGameController>();
    controller->view()->setFrame(UIScreen::mainScreen()->bounds());
    return *controller;
  }

  Ref<BBHTrack> track;
  Ref<BBHGameController> controller;
};
