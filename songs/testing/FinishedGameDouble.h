/*
 * Answers a finished game's queries straight from public fields, so a test sets only those its
 * case needs; untouched, it is a one-player game whose time equals its duration of 100, with no
 * track, level or settings set.
 */
#pragma once
// For tests: a finished game with the values a test gives it.

#include "songs/BBHFinishedGame.h"

struct FinishedGameDouble : BBHFinishedGame {
  Ref<BBHTrack> track;
  Ref<NSNumber> level;
  int32_t players = 1;
  BBHFinishedPlayerResult result;
  double time = 100;
  double duration = 100;
  Ref<NSDictionary> settings;

  Ref<BBHTrack> finishedTrack() const override { return track; }
  Ref<NSNumber> finishedDifficultyLevel() const override { return level; }
  int32_t finishedNumberOfPlayers() const override { return players; }
  BBHFinishedPlayerResult firstPlayerResult() const override { return result; }
  double finishedGameTime() const override { return time; }
  double finishedGameDuration() const override { return duration; }
  Ref<NSDictionary> finishedGameSettings() const override { return settings; }
};
