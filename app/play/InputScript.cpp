/*
 * Turns script text into a list of actions in time order. readInputScript cuts each line at its
 * comment, skips blank ones and gives the rest to readAction, which reads word by word and hands
 * back a reason on failure. The first bad line ends the reading with an error and an empty list,
 * so a half-read script is not returned.
 */
#include "app/play/InputScript.h"

#include <algorithm>
#include <sstream>

#include "app/play/NumberText.h"


namespace {

// No song lasts a day; a larger time is a typing error.
constexpr double kLatestTime = 86400;
constexpr double kScreenWidth = 320, kScreenHeight = 480;

// Reads one blank-separated word and requires all of it to be a number: "3s" fails as a whole
// instead of leaving "s" for the next read.
bool readNumber(std::istringstream& in, double low, double high, double& out) {
  std::string word;
  return in >> word && readNumberText(word, low, high, out);
}

// The action of one line; false with `why` set when it is not one.
bool readAction(const std::string& line, InputAction& action, std::string& why) {
  std::istringstream in(line);
  if (!readNumber(in, 0, kLatestTime, action.at)) {
    why = "a song time in seconds comes first";
    return false;
  }
  std::string kind;
  in >> kind;
  double x = 0, y = 0;
  auto readPoint = [&] {
    if (!readNumber(in, 0, kScreenWidth, x) || !readNumber(in, 0, kScreenHeight, y)) {
      why = kind + " needs a point on the 320 x 480 screen";
      return false;
    }
    action.x = float(x);
    action.y = float(y);
    return true;
  };
  if (kind == "tap") {
    action.kind = InputAction::kTap;
    if (!readPoint()) return false;
  } else if (kind == "hold") {
    action.kind = InputAction::kHold;
    if (!readPoint()) return false;
    if (!readNumber(in, 0, kLatestTime, action.held)) {
      why = "hold needs how many seconds it is held";
      return false;
    }
  } else if (kind == "shake") {
    action.kind = InputAction::kShake;
    std::string direction;
    in >> direction;
    if (direction == "left") {
      action.direction = ShakeDirection::left;
    } else if (direction == "right") {
      action.direction = ShakeDirection::right;
    } else if (direction == "up") {
      action.direction = ShakeDirection::up;
    } else {
      why = "shake needs left, right or up";
      return false;
    }
  } else {
    why = kind.empty() ? "an action follows the time" : "unknown action " + kind;
    return false;
  }
  // Each kind has read exactly its own words by now, so anything left is an error: `tap 70 420 1`
  // gives "unexpected 1".
  std::string extra;
  if (in >> extra) {
    why = "unexpected " + extra;
    return false;
  }
  return true;
}

}  // namespace

InputScriptResult readInputScript(const std::string& text) {
  InputScriptResult result;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines count too, so the number in an error matches the line in the text.
  for (int number = 1; std::getline(lines, line); ++number) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    InputAction action;
    std::string why;
    if (!readAction(line, action, why)) {
      result.error = "line " + std::to_string(number) + ": " + why;
      result.actions.clear();
      return result;
    }
    result.actions.push_back(action);
  }
  // Scripts may list their times in any order.
  std::stable_sort(result.actions.begin(), result.actions.end(),
                   [](const InputAction& a, const InputAction& b) { return a.at < b.at; });
  return result;
}
