// bopbop-songpack: the song package builder.
//
//   bopbop-songpack --id ID --chart LEVEL=FILE.mid [--chart ...] --audio FILE.m4a
//                   --artwork FILE.png [--metadata FILE] --out FOLDER
//
// Writes FOLDER/ID.track. The metadata file is described in tools/songpack/SongMetadata.h.

#include <cstdio>
#include <string>

#include "tools/songpack/SongPackageBuilder.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bopbop-songpack --id ID --chart LEVEL=FILE.mid [--chart ...] --audio FILE.m4a\n"
               "                       --artwork FILE.png [--metadata FILE] --out FOLDER\n");
  return 2;
}

int failure(const std::string& what) {
  std::fprintf(stderr, "bopbop-songpack: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  SongPackageSources sources;
  std::string metadataPath, outFolder;
  // Arguments are read as pairs of option and value, so every option needs a value. The loop stops
  // before a last argument that has no partner.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i], value = argv[i + 1];
    // A chart value is one digit, '=' and a path of at least one character: "3=a.mid" sets
    // charts[3] to "a.mid". Giving a level again replaces its file.
    if (option == "--id")
      sources.id = value;
    else if (option == "--audio")
      sources.audio = value;
    else if (option == "--artwork")
      sources.artwork = value;
    else if (option == "--metadata")
      metadataPath = value;
    else if (option == "--out")
      outFolder = value;
    else if (option == "--chart" && value.size() > 2 && value[1] == '=' && value[0] >= '0' && value[0] <= '9')
      sources.charts[value[0] - '0'] = value.substr(2);
    else
      return usage();
  }
  // argv[0] counts too, so complete pairs make argc odd. An even argc means an option without a
  // value, which the loop has not seen.
  if (argc % 2 == 0 || sources.id.empty() || sources.audio.empty() || sources.artwork.empty() || outFolder.empty())
    return usage();

  std::string error;
  if (!metadataPath.empty()) {
    std::optional<SongMetadata> metadata = SongMetadata::parseFile(metadataPath, &error);
    if (!metadata) return failure(metadataPath + ": " + error);
    sources.metadata = *metadata;
  }
  // sources is moved from here, so everything, the metadata included, must be in it before this
  // line.
  SongPackageBuilder builder(std::move(sources));
  bool built = builder.build(outFolder, &error);
  // Warnings are printed whether or not the build succeeded, ahead of the error that may follow.
  for (const std::string& warning : builder.warnings())
    std::fprintf(stderr, "bopbop-songpack: warning: %s\n", warning.c_str());
  return built ? 0 : failure(error);
}
