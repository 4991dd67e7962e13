// bopbop-artwork: paints a song's album artwork from its score.
//
//   bopbop-artwork SCORE OUT.png [--size PIXELS]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/songpack/ArtworkPainter.h"

int main(int argc, char** argv) {
  std::string scorePath, outPath;
  int size = ArtworkPainter::kDefaultSize;
  // The first two arguments that are not a size are the score and the output. A third clears
  // outPath and ends the loop, so the check below prints the usage.
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--size" && i + 1 < argc)
      size = std::atoi(argv[++i]);
    else if (scorePath.empty())
      scorePath = argument;
    else if (outPath.empty())
      outPath = argument;
    else
      outPath.clear(), i = argc;
  }
  // atoi gives 0 for text that is no number, which the lower bound turns away as well.
  if (scorePath.empty() || outPath.empty() || size < 16 || size > 4096) {
    std::fprintf(stderr, "usage: bopbop-artwork SCORE OUT.png [--size PIXELS]\n");
    return 2;
  }
  std::string error;
  std::optional<SongScore> score = SongScore::parseFile(scorePath, &error);
  // Painting is tried only after a successful parse, so error belongs to the step that failed.
  if (!score || !ArtworkPainter::paint(*score, size, outPath, &error)) {
    std::fprintf(stderr, "bopbop-artwork: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
