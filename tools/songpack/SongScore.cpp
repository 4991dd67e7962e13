/*
 * Reads a score text line by line and builds a SongScore, stopping at the first mistake. An
 * unindented line is a statement and closes whatever block was open; an indented line belongs to
 * the drum pattern or section above it. Drum rows are stored at once, while a section's lines wait
 * until the next statement or the end of the text, because its chords set the number of bars the
 * other lines must fit. Patterns, basslines and sections therefore have to be defined before they
 * are used.
 */
#include "tools/songpack/SongScore.h"

// Sections: words and names (pitches, chords), the parser (statements, section blocks), entry
// points.

#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// ---- words and names --------------------------------------------------------------------------

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// A comment starts with a word that starts with "#"; inside a word "#" is a sharp.
std::string_view withoutComment(std::string_view line) {
  // In "tempo 120 # c#5" the first # follows a space and cuts the line there; in "title x#y" it
  // follows a letter and the search goes on.
  for (size_t at = line.find('#'); at != std::string_view::npos; at = line.find('#', at + 1))
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') return line.substr(0, at);
  return line;
}

// The whole word has to be a number: "12x", an empty word and a value too big for int give
// nothing. A leading minus is accepted, so callers that need a range check it themselves.
std::optional<int> parseInteger(std::string_view word) {
  int value = 0;
  auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (failure != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// A letter A..G (either case) with an optional # or b; the rest of the word is left in `word`.
std::optional<int> parsePitchClass(std::string_view& word) {
  static constexpr std::array<int, 7> kLetters = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (word.empty()) return std::nullopt;
  char letter = char(word[0] | 0x20);
  if (letter < 'a' || letter > 'g') return std::nullopt;
  int pitchClass = kLetters[size_t(letter - 'a')];
  word.remove_prefix(1);
  if (!word.empty() && word[0] == '#') {
    pitchClass += 1;
    word.remove_prefix(1);
  } else if (!word.empty() && word[0] == 'b') {
    // Eleven up is one down modulo 12, which keeps the sum from going negative: cb gives 0 + 11 =
    // 11 and bb gives 22 % 12 = 10.
    pitchClass += 11;
    word.remove_prefix(1);
  }
  return pitchClass % 12;
}

// "a4", "c#5", "bb3": C4 is MIDI note 60.
std::optional<int> parsePitch(std::string_view word) {
  std::optional<int> pitchClass = parsePitchClass(word);
  if (!pitchClass) return std::nullopt;
  // parsePitchClass has removed the letter and accidental, so only the octave is left. For a4 the
  // result is 12 * (4 + 1) + 9 = 69.
  std::optional<int> octave = parseInteger(word);
  if (!octave || *octave < 0 || *octave > 8) return std::nullopt;
  return 12 * (*octave + 1) + *pitchClass;
}

std::optional<Chord> parseChord(std::string_view word) {
  std::optional<int> root = parsePitchClass(word);
  // After the root, nothing or a single m may remain, so F# is major on 6, Am is minor on 9, and
  // C7 is refused.
  if (!root || (word != "" && word != "m")) return std::nullopt;
  return Chord{*root, word == "m"};
}

// ---- the parser -------------------------------------------------------------------------------

struct PendingLine {
  int number;
  // Views into the text given to run, not copies.
  std::vector<std::string_view> words;
};

// Good for one text only: score_ is moved out at the end and nothing is reset. Handlers may return
// early and leave the score half built, because run checks failure_ after each line.
class ScoreParser {
 public:
  std::optional<SongScore> run(std::string_view text, std::string* error) {
    int number = 0;
    while (!text.empty() && failure_.empty()) {
      size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // A final newline leaves the text empty here, so it does not count as one more line.
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      ++number;
      line = withoutComment(line);
      std::vector<std::string_view> words = splitWords(line);
      // Indentation alone tells the "drums" statement from the "drums" line of a section. Blank
      // and comment-only lines are skipped and do not close a block.
      bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
      if (words.empty()) continue;
      if (indented)
        blockLine(number, words);
      else
        statement(number, words);
    }
    // No statement follows the last section to close it, so that happens here.
    if (failure_.empty()) finishSection();
    if (failure_.empty() && score_.plays.empty()) fail(number, "the score plays no section");
    if (!failure_.empty()) {
      if (error) *error = failure_;
      return std::nullopt;
    }
    return std::move(score_);
  }

 private:
  // Keeps the first message, so a follow-on failure cannot replace it. Returning false lets bool
  // methods write return fail(...).
  bool fail(int line, const std::string& what) {
    if (failure_.empty()) failure_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  static std::string rest(const std::vector<std::string_view>& words) {
    std::string text;
    for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + std::string(words[i]);
    return text;
  }

  // An indented line belongs to the drums pattern or section opened above it.
  void blockLine(int line, const std::vector<std::string_view>& words) {
    std::string_view keyword = words[0];
    // At most one of openDrums_ and inSection_ is set, since statement clears both before it opens
    // a block. Section lines may come in any order, as they are only looked up by keyword later.
    if (openDrums_ && (keyword == "kick" || keyword == "snare" || keyword == "hat")) return drumRow(line, words);
    if (inSection_ &&
        (keyword == "chords" || keyword == "drums" || keyword == "bass" || keyword == "crash" || keyword == "lead")) {
      sectionLines_[std::string(keyword)].push_back({line, words});
      return;
    }
    fail(line, "\"" + std::string(keyword) + "\" does not belong " +
                   (openDrums_   ? "to a drums pattern"
                    : inSection_ ? "to a section"
                                 : "here"));
  }

  void statement(int line, const std::vector<std::string_view>& words) {
    std::string_view keyword = words[0];
    // Closing comes before the keyword is handled, so that a play directly below a section finds
    // it and a second section of the same name is noticed.
    finishSection();
    openDrums_ = nullptr;
    if (keyword == "title")
      score_.title = rest(words);
    else if (keyword == "artist")
      score_.artist = rest(words);
    else if (keyword == "id")
      identifier(line, words);
    else if (keyword == "drums")
      drums(line, words);
    else if (keyword == "bassline")
      bassline(line, words);
    else if (keyword == "section")
      section(line, words);
    else if (keyword == "play")
      play(line, words);
    else
      fail(line, "unknown statement \"" + std::string(keyword) + "\"");
  }

  void identifier(int line, const std::vector<std::string_view>& words) {
    std::optional<int> major = words.size() == 3 ? parseInteger(words[1]) : std::nullopt;
    std::optional<int> minor = words.size() == 3 ? parseInteger(words[2]) : std::nullopt;
    if (!major || !minor) return (void)fail(line, "id takes two integers");
    score_.idMajor = *major;
    score_.idMinor = *minor;
  }

  bool expectWords(int line, const std::vector<std::string_view>& words, size_t count) {
    if (words.size() != count)
      return fail(line, std::string(words[0]) + " takes a name" + (count > 2 ? " and steps" : ""));
    return true;
  }

  void drums(int line, const std::vector<std::string_view>& words) {
    if (!expectWords(line, words, 2)) return;
    auto [pattern, added] = drumPatterns_.try_emplace(std::string(words[1]));
    if (!added) return (void)fail(line, "drums " + pattern->first + " defined twice");
    // Map nodes do not move when patterns are added, so the pointer stays valid until the next
    // statement clears it.
    openDrums_ = &pattern->second;
  }

  static bool validSteps(std::string_view steps, std::string_view allowed) {
    return steps.size() == size_t(SongScore::kStepsPerBar) &&
           steps.find_first_not_of(allowed) == std::string_view::npos;
  }

  void drumRow(int line, const std::vector<std::string_view>& words) {
    if (words.size() != 2 || !validSteps(words[1], "xo."))
      return (void)fail(line, "a drum row has 16 steps of x, o and .");
    DrumVoice voice = words[0] == "kick" ? DrumVoice::Kick : words[0] == "snare" ? DrumVoice::Snare : DrumVoice::Hat;
    // Hits are appended row by row, so a pattern is ordered by step within a row but not across
    // rows: a kick on step 8 can precede a snare on step 4.
    for (int step = 0; step < SongScore::kStepsPerBar; ++step) {
      char mark = words[1][size_t(step)];
      if (mark != '.') openDrums_->push_back({step, voice, mark == 'o'});
    }
  }

  void bassline(int line, const std::vector<std::string_view>& words) {
    if (!expectWords(line, words, 3)) return;
    if (!validSteps(words[2], "xo5-.") || words[2][0] == '-')
      return (void)fail(line, "a bassline has 16 steps of x, o, 5, - and ., not starting with -");
    if (!basslines_.emplace(std::string(words[1]), std::string(words[2])).second)
      return (void)fail(line, "bassline " + std::string(words[1]) + " defined twice");
  }

  void section(int line, const std::vector<std::string_view>& words) {
    if (!expectWords(line, words, 2)) return;
    for (const ScoreSection& existing : score_.sections)
      if (existing.name == words[1]) return (void)fail(line, "section " + existing.name + " defined twice");
    inSection_ = true;
    sectionLine_ = line;
    sectionName_ = std::string(words[1]);
    sectionLines_.clear();
  }

  void play(int line, const std::vector<std::string_view>& words) {
    bool withTempo = words.size() == 4 && words[2] == "tempo";
    if (words.size() != 2 && !withTempo)
      return (void)fail(line, "play takes a section name and an optional \"tempo BPM\"");
    size_t index = 0;
    while (index < score_.sections.size() && score_.sections[index].name != words[1]) ++index;
    if (index == score_.sections.size()) return (void)fail(line, "no section " + std::string(words[1]));
    // Zero stands for no tempo yet, which no written tempo can be because the lowest allowed is
    // 20.
    double tempo = score_.plays.empty() ? 0.0 : score_.plays.back().tempo;
    if (withTempo) {
      std::optional<int> bpm = parseInteger(words[3]);
      if (!bpm || *bpm < 20 || *bpm > 400)
        return (void)fail(line, "a tempo is a whole number of beats per minute, 20 to 400");
      tempo = *bpm;
    }
    if (tempo == 0.0) return (void)fail(line, "the first play needs a tempo");
    score_.plays.push_back({index, tempo});
  }

  // ---- section blocks -------------------------------------------------------------------------

  const std::vector<PendingLine>& linesOf(const char* keyword) {
    static const std::vector<PendingLine> kNone;
    auto found = sectionLines_.find(keyword);
    return found == sectionLines_.end() ? kNone : found->second;
  }

  // The words after the keyword of a line that may appear once: one per bar, or one for all.
  std::optional<std::vector<std::string_view>> perBar(const char* keyword, size_t bars) {
    const std::vector<PendingLine>& lines = linesOf(keyword);
    if (lines.size() != 1) {
      fail(lines.empty() ? sectionLine_ : lines[1].number,
           "section " + sectionName_ + " needs exactly one " + keyword + " line");
      return std::nullopt;
    }
    std::vector<std::string_view> names(lines[0].words.begin() + 1, lines[0].words.end());
    // With two bars, "drums beat" becomes beat, beat. A keyword without names keeps size 0 and
    // fails the next check, since a section has at least one bar.
    if (names.size() == 1) names.assign(bars, names[0]);
    if (names.size() != bars) {
      fail(lines[0].number, std::string(keyword) + " names one entry or one a bar");
      return std::nullopt;
    }
    return names;
  }

  // Chords fix the bar count, drums and bass are then looked up by name, and crashes and lead fill
  // in the rest. The section joins the score only if all of this succeeds. Does nothing when no
  // section is open.
  void finishSection() {
    if (!inSection_) return;
    inSection_ = false;
    ScoreSection section{sectionName_, {}};
    const std::vector<PendingLine>& chordLines = linesOf("chords");
    if (chordLines.size() != 1 || chordLines[0].words.size() < 2)
      return (void)fail(chordLines.size() > 1 ? chordLines[1].number : sectionLine_,
                        "section " + sectionName_ + " needs one chords line");
    for (size_t i = 1; i < chordLines[0].words.size(); ++i) {
      std::optional<Chord> chord = parseChord(chordLines[0].words[i]);
      if (!chord) return (void)fail(chordLines[0].number, "unknown chord " + std::string(chordLines[0].words[i]));
      section.bars.push_back({*chord, {}, {}, {}, false});
    }
    size_t bars = section.bars.size();
    std::optional<std::vector<std::string_view>> drums = perBar("drums", bars);
    std::optional<std::vector<std::string_view>> bass = drums ? perBar("bass", bars) : std::nullopt;
    if (!bass) return;
    for (size_t bar = 0; bar < bars; ++bar) {
      auto pattern = drumPatterns_.find(std::string((*drums)[bar]));
      if (pattern == drumPatterns_.end())
        return (void)fail(linesOf("drums")[0].number, "no drums " + std::string((*drums)[bar]));
      section.bars[bar].drums = pattern->second;
      auto line = basslines_.find(std::string((*bass)[bar]));
      if (line == basslines_.end())
        return (void)fail(linesOf("bass")[0].number, "no bassline " + std::string((*bass)[bar]));
      section.bars[bar].bass = bassNotes(line->second, section.bars[bar].chord);
    }
    if (crashes(section) && lead(section)) score_.sections.push_back(std::move(section));
  }

  // Minor chords get the same notes as major ones, since only root, fifth and octave occur. The
  // base 36 is c2 in parsePitch's numbering, so Am gives 45 for x, 52 for 5 and 57 for o, and x---
  // becomes one note of length 4.
  static std::vector<ScoreNote> bassNotes(const std::string& steps, Chord chord) {
    std::vector<ScoreNote> notes;
    int root = 36 + chord.root;
    for (int step = 0; step < SongScore::kStepsPerBar; ++step) {
      char mark = steps[size_t(step)];
      if (mark == '-')
        ++notes.back().length;
      else if (mark != '.')
        notes.push_back({step, 1, root + (mark == 'o' ? 12 : mark == '5' ? 7 : 0)});
    }
    return notes;
  }

  // Bars count from 1 in the text and from 0 in the vector. Several crash lines add up, a bar
  // named twice is marked once, and having no crash line is fine.
  bool crashes(ScoreSection& section) {
    for (const PendingLine& line : linesOf("crash")) {
      for (size_t i = 1; i < line.words.size(); ++i) {
        std::optional<int> bar = parseInteger(line.words[i]);
        if (!bar || *bar < 1 || size_t(*bar) > section.bars.size())
          return fail(line.number, "crash names bars from 1 to " + std::to_string(section.bars.size()));
        section.bars[size_t(*bar - 1)].crash = true;
      }
    }
    return true;
  }

  // Here bar runs on across all lead lines, while step counts the sixteenths used in the current
  // bar. For "a4:4 -:4 c#5:8" the notes land on steps 0 and 8, and step reaches 16 as the bar
  // closes. A section without lead lines passes with no tune.
  bool lead(ScoreSection& section) {
    size_t bar = 0;
    int lastLine = sectionLine_;
    for (const PendingLine& line : linesOf("lead")) {
      lastLine = line.number;
      int step = 0;
      // Requires exactly 16 steps, so a note cannot run over into the next bar.
      auto closeBar = [&]() {
        if (step != SongScore::kStepsPerBar)
          return fail(line.number,
                      "bar " + std::to_string(bar + 1) + " of the lead has " + std::to_string(step) + " steps, not 16");
        ++bar;
        step = 0;
        return true;
      };
      for (size_t i = 1; i < line.words.size(); ++i) {
        std::string_view word = line.words[i];
        if (word == "|") {
          if (!closeBar()) return false;
          continue;
        }
        if (bar >= section.bars.size()) return fail(line.number, "the lead has more bars than the chords");
        size_t colon = word.find(':');
        std::string_view name = word.substr(0, colon);
        std::optional<int> length =
            parseInteger(colon == std::string_view::npos ? std::string_view() : word.substr(colon + 1));
        // A rest is -1 and moves step on without adding a note; parsePitch gives at least 12 (c0),
        // so the two cannot be mixed up.
        std::optional<int> pitch = name == "-" ? std::optional<int>(-1) : parsePitch(name);
        if (!length || *length < 1 || !pitch)
          return fail(line.number, "a lead note is NOTE:STEPS or -:STEPS, not " + std::string(word));
        if (*pitch >= 0) section.bars[bar].lead.push_back({step, *length, *pitch});
        step += *length;
      }
      // The end of a line closes a bar just as | does, so a line that ends in | fails with a bar
      // of 0 steps.
      if (!closeBar()) return false;
    }
    // Too many bars were refused above, so this catches too few.
    if (bar != 0 && bar != section.bars.size())
      return fail(lastLine,
                  "the lead has " + std::to_string(bar) + " bars, the chords " + std::to_string(section.bars.size()));
    return true;
  }

  SongScore score_;
  std::string failure_;
  std::map<std::string, std::vector<DrumHit>> drumPatterns_;
  // Steps stay as text because the notes depend on the chord of each bar.
  std::map<std::string, std::string> basslines_;
  std::vector<DrumHit>* openDrums_ = nullptr;
  bool inSection_ = false;
  int sectionLine_ = 0;
  std::string sectionName_;
  std::map<std::string, std::vector<PendingLine>> sectionLines_;
};

}  // namespace

// ---- entry points -----------------------------------------------------------------------------

std::optional<SongScore> SongScore::parse(std::string_view text, std::string* error) {
  return ScoreParser().run(text, error);
}

std::optional<SongScore> SongScore::parseFile(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string contents = text.str();
  // contents has to outlive this call because the parser holds views into it; the returned score
  // owns its strings.
  return parse(contents, error);
}
