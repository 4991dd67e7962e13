#pragma once
// For the player's tests: games of the real session (GameFixture's, with the song whose clock
// the test sets) whose chart is the test's own list of notes, played with a theme script that
// lays out three touch lanes and a shake lane and records the player's script events.
//
//   lanes 0, 1, 2: notes 60, 62, 64, hit lines at (60, 400), (160, 400), (260, 400), flash shader
//                  "hit_flash", hold tails "hold_tail" (without it hold notes play as plain ones),
//                  path colour on the layer "Game/Columns/Path<lane>"
//   lane 3:        note 74, shake notes of type 1, hit line (160, 300)
//   layers:        "Game/Columns", "Game/Score"; the global "events" lists the script events

#include <algorithm>
#include <string>
#include <vector>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/EffectStandIns.h"
#include "gameplay/testing/SessionFixture.h"
#include "testing/MidiFileWriter.h"

struct ChartNote {
  int pitch;
  double start;
  double duration = 0.05;
};

inline constexpr vec3_s kLaneHitLines[] = {{60, 400, 0}, {160, 400, 0}, {260, 400, 0}, {160, 300, 0}};
inline constexpr int kLanePitches[] = {60, 62, 64, 74};

inline constexpr char kLaneScript[] = R"(
events = ""
local function heard(text) events = events .. text .. ";" end
function setupKidsMode() end
function setupGame()
  game:addScene({ name = "Game" })
  game:addLayer({ name = "Columns", scenePath = "Game", position = { 0, 0, 7 } })
  game:addLayer({ name = "Score", scenePath = "Game" })
  for lane, x in ipairs({ 60, 160, 260 }) do
    game:addLayer({ name = "Path" .. (lane - 1), scenePath = "Game/Columns" })
    local column = game:addColumn({ player = 0, scenePath = "Game/Columns", columnId = lane - 1,
                                    claimedNote = 58 + 2 * lane, tapHitShader = "hit_flash", tapHoldShader = "hold_tail",
                                    startPosition = { x, 0, 0 }, endPosition = { x, 400, 0 } })
    column.colorChangeSpritePath = "Game/Columns/Path" .. (lane - 1)
  end
  game:addColumn({ player = 0, scenePath = "Game/Columns", columnId = 3, claimedNote = 74,
                   claimedNoteTapType = 1, startPosition = { 160, 0, 0 }, endPosition = { 160, 300, 0 } })
end
function playerHitTap(player, note, at) heard("hit " .. at[0] .. " " .. at[1] .. " " .. at[2]) end
function playerMissedTap(player, note, streak) heard("missed " .. tostring(streak)) end
function playerReachedStreakOf10(player) heard("streak of 10") end
function playerReachedScoreMultiplier(player, multiplier) heard("multiplier " .. multiplier) end
function playerCompletedGame(player) end
)";

class PlayerTest : public BBHGameTest {
 protected:
  void SetUp() override {
    BBHGameTest::SetUp();
    BBHTrackInstrument::setMaker(&BBHInstrument::instrumentWithMidiTrack);
    writeScripts(kLaneScript, "");
    registerEffectClasses();
  }

  // A song of levels 0, 1 and 2, each the chart of these notes at 120 beats a minute.
  Ref<BBHTrack> songOf(const std::vector<ChartNote>& notes, bool bossLevels = false) {
    struct Edge {
      uint32_t tick;
      bool on;
      int pitch;
    };
    std::vector<Edge> edges;
    // 480 ticks a beat, two beats a second.
    auto tick = [](double seconds) { return uint32_t(seconds * 960.0 + 0.5); };
    for (const ChartNote& note : notes) {
      edges.push_back({tick(note.start), true, note.pitch});
      edges.push_back({tick(note.start + note.duration), false, note.pitch});
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.tick < b.tick; });
    MidiFileWriter midi(1, 480);
    midi.track();
    uint32_t now = 0;
    for (const Edge& edge : edges) {
      if (edge.on) {
        midi.noteOn(edge.tick - now, 0, edge.pitch, 100);
      } else {
        midi.noteOff(edge.tick - now, 0, edge.pitch);
      }
      now = edge.tick;
    }
    midi.marker(0, "INSTRUMENT:Tap").endOfTrack();
    const Ref<KBMidiFile> chart = midiFile(midi, 120);
    const std::string path =
        writePackage(documentsTracks(), "chart" + std::to_string(++packages),
                     bossLevels ? infoWithLevels("Chart", {0, 1, 2}, {0, 1, 2}) : infoWithLevels("Chart", {0, 1, 2}),
                     NSDictionary::dictionaryWithEntries({{0, chart}, {1, chart}, {2, chart}}));
    return BBHTrack::createWithContentsOfDirectory(path);
  }

  BBHGame& play(const std::vector<ChartNote>& notes, const GameKind& kind = {}, bool bossLevels = false) {
    track = songOf(notes, bossLevels);
    return makeGame(kind);
  }

  static Ref<BBHColumn> lane(const BBHGame& game, size_t index, NSUInteger playerIndex = 0) {
    return castRef<BBHColumn>(player(game, playerIndex).columns()->objectAtIndex(index));
  }
  // The player's note of that lane starting at `start` (within a millisecond).
  static Ref<BBHTap> noteAt(const BBHGame& game, size_t laneIndex, double start) {
    const Ref<BBHColumn> column = lane(game, laneIndex);
    for (const id& object : *player(game, 0).taps()) {
      auto tap = castRef<BBHTap>(object);
      if (tap->parentColumn() == column && tap->startTime() > start - 0.001 && tap->startTime() < start + 0.001) return tap;
    }
    return nullptr;
  }
  std::string events(const BBHGame& game) const { return global(game, "events"); }
};
