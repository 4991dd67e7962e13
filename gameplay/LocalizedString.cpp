#include "gameplay/LocalizedString.h"

// The application bundle carries no string table yet, so every key reads as its English text.
std::string localizedString(std::string_view english) { return std::string(english); }
