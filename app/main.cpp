// Process entry of the game.

#include <cstdio>
#include <string>

#include "songs/LuaCore/luaSelfCheck.h"

int main() {
  std::string check = luaSelfCheck();
  for (char& c : check) {
    if (c == '\n') c = ' ';
  }
  std::printf("bopbop %s\n", BOPBOP_VERSION);
  std::printf("script engine: %s\n",
              check == "0.10000000149012 16777216 3" ? ("ok (" + check + ")").c_str()
                                                      : ("WRONG NUMBER TYPE (" + check + ")").c_str());
  return check == "0.10000000149012 16777216 3" ? 0 : 1;
}
