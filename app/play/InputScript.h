#pragma once
// The input script of a headless (or scripted) game: taps, holds and shakes at song times, read
// from plain text, one action a line:
//
//   # comment
//   3.250 tap 70 420
//   4.000 hold 160 420 0.600
//   5.125 shake up

#include <string>
#include <vector>

enum class ShakeDirection { left, right, up };

struct InputAction {
  enum Kind { kTap, kHold, kShake } kind = kTap;
  double at = 0;        // song seconds
  float x = 0, y = 0;   // screen points, for taps and holds
  double held = 0;      // seconds, for holds
  ShakeDirection direction = ShakeDirection::up;
};

struct InputScriptResult {
  std::vector<InputAction> actions;  // in time order; ties keep the script's order
  std::string error;                 // "line N: ..." when the script cannot be played
};

InputScriptResult readInputScript(const std::string& text);
