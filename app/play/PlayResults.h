#pragma once
// The results of a finished game, one line per player, in the form --help documents:
//   player 1: score 47666, best streak 65, last streak 65, multiplier 4, hits 65 of 65 (100.0%), perfection 611

#include <string>

class BBHGame;

std::string gameResults(const BBHGame& game);
