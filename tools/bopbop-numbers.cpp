// bopbop-numbers: paints the bundle's glyph atlas of the score displays, the one a display uses
// when the theme neither asks for a drawn atlas nor names its own.
//
//   bopbop-numbers OUT.png [--cell PIXELS]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gameplay/BBHScoreDisplay.h"
#include "platform/foundation/FileData.h"
#include "platform/graphics/PNGCodec.h"

int main(int argc, char** argv) {
  std::string outPath;
  int cell = 48;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--cell" && i + 1 < argc) {
      cell = std::atoi(argv[++i]);
    } else if (outPath.empty() && argument[0] != '-') {  // "--help" is not a file to paint
      outPath = argument;
    } else {
      outPath.clear();
      break;
    }
  }
  if (outPath.empty() || cell < 4 || cell > 78) {
    std::fprintf(stderr, "usage: bopbop-numbers OUT.png [--cell PIXELS, 4 to 78]\n");
    return 2;
  }
  const Ref<CGImage> atlas = BBHScoreDisplay::createTextureForNumberSize({float(cell), float(cell)});
  const std::vector<uint8_t> png = atlas ? PNGCodec::encode(*atlas) : std::vector<uint8_t>();
  if (png.empty() || !FileData::writeToFile(png.data(), png.size(), outPath, true)) {
    std::fprintf(stderr, "bopbop-numbers: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
