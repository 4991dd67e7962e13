// bopbop-score: turns a song's score into its charts and its audio.
//
//   bopbop-score SCORE --charts FOLDER [--audio FILE.m4a] [--bitrate BITS_PER_SECOND]
//
// Writes FOLDER/level1.mid to level4.mid and, with --audio, the synthesized song as AAC in
// MPEG-4.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/FFmpegLibrary.h"
#include "tools/songpack/ChartGenerator.h"
#include "tools/songpack/M4aWriter.h"
#include "tools/songpack/ScoreTimeline.h"
#include "tools/songpack/SongSynthesizer.h"

namespace {

// Returns the exit status, so that main can print and leave in one statement: 2 for a wrong
// command line, 1 for work that failed.
int usage() {
  std::fprintf(stderr, "usage: bopbop-score SCORE --charts FOLDER [--audio FILE.m4a] [--bitrate BITS_PER_SECOND]\n");
  return 2;
}

int failure(const std::string& what) {
  std::fprintf(stderr, "bopbop-score: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scorePath, chartFolder, audioPath;
  int bitRate = M4aWriter::kDefaultBitRate;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool hasValue = i + 1 < argc;
    // An option that comes last, without its value, matches none of these branches. Its leading
    // dash keeps it from being taken as the score, so it ends in the usage text.
    if (argument == "--charts" && hasValue)
      chartFolder = argv[++i];
    else if (argument == "--audio" && hasValue)
      audioPath = argv[++i];
    else if (argument == "--bitrate" && hasValue)
      bitRate = std::atoi(argv[++i]);
    else if (scorePath.empty() && argument[0] != '-')
      scorePath = argument;
    else
      return usage();
  }
  // A bit rate that is no number becomes 0 in atoi and is refused here.
  if (scorePath.empty() || chartFolder.empty() || bitRate <= 0) return usage();

  std::string error;
  std::optional<SongScore> score = SongScore::parseFile(scorePath, &error);
  if (!score) return failure(scorePath + ": " + error);
  ScoreTimeline timeline = ScoreTimeline::fromScore(*score);

  std::error_code made;
  // The error code form does not throw, and the code is not looked at: if the folder is missing
  // afterwards, opening the first chart fails and is reported below.
  std::filesystem::create_directories(chartFolder, made);
  for (int level = ChartGenerator::kFirstLevel; level <= ChartGenerator::kLastLevel; ++level) {
    std::string path = chartFolder + "/level" + std::to_string(level) + ".mid";
    std::vector<uint8_t> bytes = ChartGenerator::midiForLevel(*score, timeline, level);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The flush brings out errors of bytes still in the stream's buffer, which the destructor
    // would swallow.
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) || !file.flush())
      return failure("cannot write " + path);
  }
  // FFmpeg's warnings stay on for the encode; its closing statistics are no news.
  if (const FFmpegLibrary* ff = audioPath.empty() ? nullptr : FFmpegLibrary::shared()) {
    ff->av_log_set_level(AV_LOG_WARNING);
  }
  // Without --audio the song is not synthesized at all. The charts are already written by now and
  // stay in place if the audio fails.
  if (!audioPath.empty() && !M4aWriter::write(audioPath, SongSynthesizer::render(timeline), bitRate, &error))
    return failure(audioPath + ": " + error);
  return 0;
}
