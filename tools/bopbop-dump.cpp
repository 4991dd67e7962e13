// bopbop-dump: prints a property list or a keyed archive (a chart archive, a progress archive, a
// recording) as readable text.
//
//   bopbop-dump FILE...

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/dump/PropertyListDump.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bopbop-dump FILE...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error = "cannot be read";
    std::string text = in.is_open() && !in.bad() ? PropertyListDump::dump(bytes.data(), bytes.size(), &error) : "";
    if (text.empty()) {
      std::fprintf(stderr, "bopbop-dump: %s: %s\n", argv[i], error.c_str());
      status = 1;
      continue;
    }
    if (argc > 2) std::printf("%s: ", argv[i]);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return status;
}
