#pragma once
// The input that plays every note of a set-up game perfectly: each note touched at its lane's hit
// line at its start time (held notes held for their length), each shake note shaken at its time.
// Made from the notes the game gave its players, so it follows the theme's lanes.

#include <vector>

#include "app/play/InputScript.h"

class BBHGame;

std::vector<InputAction> perfectScript(const BBHGame& game);
