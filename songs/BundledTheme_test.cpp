// The bundled theme BBHPlatter and the game's script "game_defaults": both compile with the
// project's Lua, and the joined script builds a complete scene for every kind of game when run
// against a recording stand-in for the game (the harness below), which checks each operation's
// arguments the way the game reads them. Every image the theme names lies in its folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/UIImage.h"
#include "scene/BBHShader.h"
#include "songs/BBHTheme.h"
#include "songs/LuaCore/BBHLuaContext.h"
#include "songs/LuaCore/LuaHeaders.h"

namespace {

// Falls back to the working directory when the variable is not set, so the tests then have to be
// started from the folder that holds resources.
std::string sourceFolder() {
  const char* folder = std::getenv("BOPBOP_SOURCE_DIR");
  return folder ? folder : ".";
}

// Also used as the expected prefix of resource paths, which are compared as whole strings. A
// trailing slash here would break those comparisons.
std::string themeFolder() { return sourceFolder() + "/resources/Themes/BBHPlatter.bbhTheme"; }

// Binary mode passes the bytes on unchanged. A file that cannot be opened gives an empty string
// and no error, so a caller that needs the file must check for that.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The game's script: the bundle part followed directly by the theme's.
std::string gameScript() {
  // Both texts become one Lua chunk: locals at the top level of the first part stay visible in the
  // second, and a global that the theme assigns again replaces the earlier value. No newline is
  // added between them, so the last line of the first file runs into the theme's first line unless
  // it ends with one.
  return readFile(sourceFolder() + "/resources/game_defaults.cfg") + readFile(themeFolder() + "/theme.cfg");
}

// ---- the stand-in for the game

constexpr char kHarness[] = R"lua(
Harness = { problems = {}, printed = {}, paths = {}, shaders = {}, files = {}, claims = {},
            uses = {}, sprites = {}, columns = {}, callbacks = {} }
local H = Harness

local function problem(text) H.problems[#H.problems + 1] = text end

function print(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring(select(i, ...)) end
  H.printed[#H.printed + 1] = table.concat(parts, "\t")
end

-- as in the game's scripts, strings have no methods
getmetatable("").__index = function(_, key) error("strings have no methods: " .. tostring(key), 2) end

local function isVector(value, count)
  if type(value) ~= "table" or #value < 1 or #value > count then return false end
  for _, component in ipairs(value) do if type(component) ~= "number" then return false end end
  return true
end

local function isColour(value)
  if not isVector(value, 4) or #value < 3 then return false end
  for _, component in ipairs(value) do if component < 0 or component > 1 then return false end end
  return true
end

local function named(call, settings)
  if type(settings) ~= "table" then
    problem(call .. " without a settings table")
    return {}
  end
  return settings
end

local function use(call, shader)
  if shader ~= nil then H.uses[#H.uses + 1] = { call, shader } end
end

local function placedUnder(call, settings, required)
  local parent = settings.scenePath
  if parent == nil then
    if required then problem(call .. " without a scenePath") end
  elseif not H.paths[parent] then
    problem(call .. ": nothing at " .. tostring(parent))
  end
  if settings.name ~= nil then
    local path = parent and (parent .. "/" .. settings.name) or settings.name
    H.paths[path] = true
    return path
  end
end

local function checkEntity(call, settings)
  for _, key in ipairs({ "position", "velocity", "acceleration", "rotation", "rotationVelocity",
                         "scale", "scaleVelocity", "scaleAcceleration" }) do
    if settings[key] ~= nil and not isVector(settings[key], 3) then problem(call .. ": " .. key .. " is no vector") end
  end
  if settings.size ~= nil and not isVector(settings.size, 2) then problem(call .. ": size is no vector") end
  if settings.color ~= nil and not isColour(settings.color) then problem(call .. ": color is no colour") end
  for _, key in ipairs({ "alpha", "alphaVelocity", "lifetime", "minimumFrameRate" }) do
    if settings[key] ~= nil and type(settings[key]) ~= "number" then problem(call .. ": " .. key .. " is no number") end
  end
end

local function checkPlayer(call, settings)
  if type(settings.player) ~= "number" or settings.player < 0 or settings.player >= Scenario.players then
    problem(call .. ": no player " .. tostring(settings.player))
  end
end

local function entity()
  return setmetatable({}, { __index = function() return function() end end })
end

local function texture(call, value)
  if type(value) == "string" then
    H.files[#H.files + 1] = value
  elseif type(value) == "table" and value.filepath ~= nil then
    texture(call, value.filepath)
  elseif type(value) == "table" and #value > 0 then
    for _, frame in ipairs(value) do texture(call, frame) end
  else
    problem(call .. ": no texture")
  end
end

local blends = { AdditiveBlend = true, FilterBlend = true, AlphaBlend = true, NoBlend = true,
                 SourcePlusOneMinusSourceAlphaBlend = true }
local deformTypes = { move = true, scale = true, color = true }

BBHShader = {
  shaderWithSettings = function(self, settings)
    settings = named("shaderWithSettings", settings)
    local call = "shader " .. tostring(settings.name)
    if type(settings.name) ~= "string" then problem("a shader without a name") end
    if type(settings.sortOrder) ~= "number" then problem(call .. ": no sortOrder") end
    local passes = settings.passes
    if type(passes) ~= "table" or #passes == 0 then problem(call .. ": no passes") passes = {} end
    for _, pass in ipairs(passes) do
      if not blends[pass.blend] then problem(call .. ": blend " .. tostring(pass.blend)) end
      texture(call, pass.texture)
    end
    for _, deform in ipairs(settings.deforms or {}) do
      if not deformTypes[deform.type] then problem(call .. ": deform " .. tostring(deform.type)) end
    end
    H.shaders[settings.name] = #(settings.deforms or {})
    return entity()
  end,
}

local function player(index)
  local calls = {
    setGlowPositionFromArray = function(self, position)
      if not isVector(position, 3) then problem("glow position is no vector") end
    end,
    setSplashScaleFromArray = function(self, scale)
      if not isVector(scale, 3) then problem("splash scale is no vector") end
    end,
    setExcellenceAffectsSplashFeedback = function(self, flag)
      if type(flag) ~= "boolean" then problem("excellence flag is no boolean") end
    end,
  }
  return setmetatable({ playerNumber = index, score = 0, currentStreak = 0 }, {
    __index = function(_, key)
      return calls[key] or function() problem("player has no operation " .. key) end
    end,
  })
end

local operations = {
  addScene = function(s) s = named("addScene", s) checkEntity("addScene", s) placedUnder("addScene", s, false) end,
  addLayer = function(s)
    s = named("addLayer", s)
    checkEntity("addLayer", s)
    placedUnder("addLayer", s, true)
  end,
  addSprite = function(s)
    s = named("addSprite", s)
    checkEntity("addSprite", s)
    local path = placedUnder("addSprite", s, false)
    use("addSprite", s.shader)
    if path then H.sprites[path] = s.shader end
  end,
  addColumn = function(s)
    s = named("addColumn", s)
    checkPlayer("addColumn", s)
    placedUnder("addColumn", s, false)
    for _, key in ipairs({ "startPosition", "endPosition", "startScale", "endScale" }) do
      if not isVector(s[key], 3) then problem("addColumn: " .. key .. " is no vector") end
    end
    if type(s.claimedNote) ~= "number" then problem("addColumn: no claimedNote") end
    H.claims[#H.claims + 1] = string.format("%d:%d", s.player or -1, s.claimedNote or -1)
    for _, key in ipairs({ "tapShader", "tapHitShader", "tapHoldShader", "tapHoldActiveShader" }) do
      use("addColumn " .. key, s[key])
    end
    if s.pulseQuad ~= nil then use("addColumn pulseQuad", s.pulseQuad.shader) end
    local column = {}
    H.columns[#H.columns + 1] = column
    return column
  end,
  addScoreDisplay = function(s)
    s = named("addScoreDisplay", s)
    checkPlayer("addScoreDisplay", s)
    checkEntity("addScoreDisplay", s)
    if s.property ~= "score" and s.property ~= "streak" and s.property ~= "multiplier" then
      problem("addScoreDisplay: property " .. tostring(s.property))
    end
    if s.numbersTexture ~= nil then texture("addScoreDisplay", s.numbersTexture)
    elseif s.generateTexture ~= true then H.files[#H.files + 1] = "numbers.png" end
  end,
  addStreakMeter = function(s)
    s = named("addStreakMeter", s)
    checkPlayer("addStreakMeter", s)
    if type(s.bright) ~= "boolean" then problem("addStreakMeter: bright is no boolean") end
    placedUnder("addStreakMeter", s, false)
    use("addStreakMeter", s.shader)
  end,
  addChallengeMeter = function(s)
    s = named("addChallengeMeter", s)
    placedUnder("addChallengeMeter", s, false)
    use("addChallengeMeter background", s.backgroundShader)
    use("addChallengeMeter needle", s.needleShader)
    if type(s.scoreDisplays) ~= "table" or #s.scoreDisplays ~= 2 then problem("addChallengeMeter: two score displays") end
  end,
  addLiveRankDisplay = function(s)
    s = named("addLiveRankDisplay", s)
    checkPlayer("addLiveRankDisplay", s)
    placedUnder("addLiveRankDisplay", s, false)
  end,
  addAudioEntity = function(s)
    s = named("addAudioEntity", s)
    placedUnder("addAudioEntity", s, false)
    if type(s.audio) ~= "string" then problem("addAudioEntity: no audio") else H.files[#H.files + 1] = s.audio end
  end,
  mapNoteToFunction = function(s)
    s = named("mapNoteToFunction", s)
    if type(s.note) ~= "number" or type(s.callback) ~= "string" then problem("mapNoteToFunction: note and callback") end
    H.callbacks[#H.callbacks + 1] = s.callback
  end,
  setFeedbackSettings = function(s)
    s = named("setFeedbackSettings", s)
    if s.backgroundLightColor ~= nil and not isColour(s.backgroundLightColor) then problem("backgroundLightColor") end
    for _, colour in ipairs(s.lightColors or {}) do
      if not isColour(colour) then problem("lightColors holds a non-colour") end
    end
    for grade, colour in pairs(s.pathColors or {}) do
      if not isColour(colour) then problem("pathColors " .. grade) end
    end
  end,
  setUseDefaultFeedback = function(flag) if type(flag) ~= "boolean" then problem("setUseDefaultFeedback: no boolean") end end,
  setUseQuasarFeedback = function(flag) if type(flag) ~= "boolean" then problem("setUseQuasarFeedback: no boolean") end end,
  setDefaultTapHitRadius = function(n) if type(n) ~= "number" then problem("setDefaultTapHitRadius: no number") end end,
  setTapAndHoldThresholdDuration = function(n) if type(n) ~= "number" then problem("setTapAndHoldThresholdDuration") end end,
}

function Harness.makeGame()
  local players = { n = Scenario.players - 1 }
  for index = 0, Scenario.players - 1 do players[index] = player(index) end
  local properties = { numberOfPlayers = Scenario.players, challengeMode = Scenario.challenge,
                       isOnlineGame = Scenario.live, shakesDisabled = Scenario.shakesDisabled,
                       players = players, firstPlayer = players[0], engineVersion = 2500, gameTime = 0 }
  game = setmetatable({}, {
    __index = function(_, key)
      if properties[key] ~= nil then return properties[key] end
      local operation = operations[key]
      if not operation then return function() problem("the game has no operation " .. key) end end
      return function(self, ...)
        if self ~= game then problem(key .. " called without the game as receiver") end
        return operation(...)
      end
    end,
    __newindex = function(_, key) problem("the script writes game." .. tostring(key)) end,
  })
end

local function checkUses()
  for _, use in ipairs(H.uses) do
    if H.shaders[use[2]] == nil then problem(use[1] .. " uses the undefined shader " .. tostring(use[2])) end
  end
  H.uses = {}
end

local function call(name, ...)
  local ok, message = pcall(_G[name], ...)
  if not ok then problem(name .. ": " .. tostring(message)) end
end

-- After setup: what the game looks up, then every function the game may call during play.
function Harness.play()
  checkUses()
  for _, column in ipairs(H.columns) do
    if column.colorChangeSpritePath ~= nil and not H.paths[column.colorChangeSpritePath] then
      problem("colorChangeSpritePath " .. tostring(column.colorChangeSpritePath) .. " names nothing")
    end
  end
  local people = H.sprites["Game/Background/People"]
  if people ~= nil and H.shaders[people] ~= 2 then problem("the crowd's shader needs exactly two deforms") end

  local first = game.players[0]
  local note = entity()
  for _, name in ipairs(H.callbacks) do
    call(name, { time = 12.5, note = 36, velocity = 96, channel = 9, duration = 0.1 })
  end
  call("playerHitTap", first, note, { [0] = 70, [1] = 420, [2] = 0, n = 2 })
  call("playerMissedTap", first, note, 12)
  call("playerMissedTap", first)
  call("playerReachedStreakOf10", first)
  call("playerReachedScoreMultiplier", first, 2)
  call("playerReachedScoreMultiplier", entity(), 8)
  call("playerCompletedGame", first)
  call("announceTwoPlayerWinner", 1)
  call("announceTwoPlayerWinner", 0)
  call("announceChallengeWinner", 0)
  checkUses()
end
)lua";

// One kind of game to build. The numbers become the Lua table Scenario, from which the harness
// makes the game's properties and its players, numbered from 0 to players - 1. A column or display
// for a player outside that range is recorded as a problem.
struct Scenario {
  const char* label;
  int players;
  // In Lua the number 0 counts as true, so a script that tests such a flag bare would take the
  // branch even when it is off. Passing numbers here brings such a mistake to light.
  int challenge, live, shakesDisabled;  // flags as the bridge may hand them over: numbers
  // Not part of the Lua table: it makes the test run setupKidsMode before setupGame.
  bool kids;
  // Must be listed in ascending string order, because the recorded claims are sorted before the
  // comparison. "1:62" means that player 1 has a column claiming note 62.
  std::vector<std::string> claims;  // "player:note" of every lane
};

// GoogleTest finds this overload by argument lookup and prints the label in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.label; }

const std::vector<std::string> kOnePlayerLanes = {"0:60", "0:62", "0:64", "0:65"};

// With shakes disabled the lane for note 65 goes away, which leaves three. TwoPeople gives both
// players their own three lanes, while Challenge also has two players but expects lanes for player
// 0 alone.
const std::vector<Scenario> kScenarios = {
    {"OnePlayer", 1, 0, 0, 0, false, kOnePlayerLanes},
    {"Kids", 1, 0, 0, 0, true, kOnePlayerLanes},
    {"ShakesAsTaps", 1, 0, 0, 1, false, {"0:60", "0:62", "0:64"}},
    {"TwoPeople", 2, 0, 0, 1, false, {"0:60", "0:62", "0:64", "1:60", "1:62", "1:64"}},
    {"Challenge", 2, 1, 0, 0, false, kOnePlayerLanes},
    {"Live", 1, 0, 1, 0, false, kOnePlayerLanes},
};

// Each path is the chain of names joined with "/", as the harness records it when an entity with a
// name is added under its scenePath. "Game/Columns/Paths" therefore needs something called Paths
// to be added under "Game/Columns". The scene may hold more paths than these; only a missing one
// fails.
const char* const kLookedUpPaths[] = {"Game/Columns/Paths",
                                      "Game/Background/BackgroundSprite",
                                      "Game/Background/DiscoLights",
                                      "Game/Background/People",
                                      "Game/FeedbackLayer",
                                      "Game/Score",
                                      "Game/Columns",
                                      "screen_intro/Foreground"};

// Names that must be defined whether or not a sprite or column of the scene refers to them.
// Shaders that the scene does refer to are checked separately by the harness, so a name belongs
// here when something other than those references needs it.
const char* const kShadersAskedFor[] = {
    "paths",           "paths_havoc",       "gold_ball",           "silver_ball",        "whiteglow",
    "vertical_glow",   "bonus_feedback",    "tap_splash",          "tap_splash_red",     "tap_splash_green",
    "tap_splash_blue", "left_flash_shader", "center_flash_shader", "right_flash_shader", "score_glow",
    "great_image",     "2x_multiplier",     "3x_multiplier",       "4x_multiplier",      "havoc_available",
    "quasar_feedback_shader", "quasar_glow_shader"};

// A fresh state of the project's Lua with the harness and the scenario.
class ScriptRun {
 public:
  // The order is fixed. The standard libraries come first, because the harness changes the
  // metatable of strings, which exists only once the string library is open, and puts its own
  // print in place of the standard one. Scenario has to exist before makeGame, which reads the
  // player count and flags from it.
  explicit ScriptRun(const Scenario& scenario) : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    std::ostringstream globals;
    globals << "Scenario = { players = " << scenario.players << ", challenge = " << scenario.challenge
            << ", live = " << scenario.live << ", shakesDisabled = " << scenario.shakesDisabled << " }";
    run(globals.str(), "scenario");
    run(kHarness, "harness");
    // Creates the global game whose operations check and record their arguments. Reading an
    // unknown operation yields a function that notes a problem instead of raising an error, so one
    // run can report several mistakes.
    run("Harness.makeGame()", "game");
  }
  ~ScriptRun() { lua_close(L_); }
  // The object owns the Lua state and closes it in the destructor, so a copy would close the same
  // state twice.
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // Empty when the chunk ran; else the error.
  std::string run(const std::string& text, const char* name) {
    // Either step leaves exactly one message on the stack when it fails: loading pushes it in
    // place of the chunk, and the protected call removes the chunk and pushes the error. The call
    // asks for 0 results, so after success the stack is as it was before.
    if (luaL_loadbuffer(L_, text.data(), text.size(), name) != 0 || lua_pcall(L_, 0, 0, 0) != 0) {
      // An error value that is neither a string nor a number, such as a table, has no text, hence
      // the "?". The text is copied before the pop, since Lua may free a string that is no longer
      // on its stack.
      std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "?";
      lua_pop(L_, 1);
      return message;
    }
    return {};
  }

  // The strings of Harness[field], a list or the keys of a set.
  std::vector<std::string> strings(const char* field, bool keys = false) {
    std::vector<std::string> out;
    lua_getglobal(L_, "Harness");
    lua_getfield(L_, -1, field);
    // A nil key starts the traversal. Inside the loop the stack holds Harness, the field's table,
    // the key and the value, so the key is at -2 and the value at -1.
    lua_pushnil(L_);
    while (lua_next(L_, -2) != 0) {
      // The type test comes before the conversion because lua_tostring turns a number into a
      // string in place; done to a key, that would confuse the next lua_next. Entries that are not
      // strings are left out.
      if (lua_type(L_, keys ? -2 : -1) == LUA_TSTRING) out.emplace_back(lua_tostring(L_, keys ? -2 : -1));
      // Removes the value only; the key has to stay, as lua_next continues from it.
      lua_pop(L_, 1);
    }
    // The last lua_next has already taken the key away, so the field's table and Harness are what
    // remains.
    lua_pop(L_, 2);
    return out;
  }

 private:
  lua_State* L_;
};

TEST(BundledTheme, ScriptsCompileWithTheProjectsLua) {
  // The files are only compiled, not run, so no game or harness is needed. Each is loaded alone,
  // which means that neither may rely on the other to complete its syntax.
  for (const std::string& path : {sourceFolder() + "/resources/game_defaults.cfg", themeFolder() + "/theme.cfg"}) {
    std::string text = readFile(path);
    // An empty text is a valid Lua chunk, so without this check a missing file would pass. It also
    // comes before the state is created, so leaving the test here has nothing to close.
    ASSERT_FALSE(text.empty()) << path;
    lua_State* L = luaL_newstate();
    // The message is evaluated only on failure, when the top of the stack holds the compiler's
    // error instead of the function.
    EXPECT_EQ(luaL_loadbuffer(L, text.data(), text.size(), "theme.cfg"), 0) << path << ": " << lua_tostring(L, -1);
    lua_close(L);
  }
}

class BundledThemeGame : public testing::TestWithParam<Scenario> {};

// Runs the setup as the game would, then lets the harness call the functions meant for play, and
// finally compares what was recorded. A script error shows at once as a non-empty result of run,
// while a wrong argument only adds to the problems list and is seen further down.
TEST_P(BundledThemeGame, BuildsTheSceneTheGameLooksUp) {
  const Scenario& scenario = GetParam();
  ScriptRun script(scenario);
  // each entry function runs after the whole text again, as the game's script host does it
  std::string text = gameScript();
  if (scenario.kids) {
    // Uses the same Lua state as the next run, so globals survive unless the text assigns them
    // again, and the harness keeps what it has recorded. The Kids scenario expects four claims in
    // total, so only one of the two runs may add the columns.
    ASSERT_EQ(script.run(text + "\n\nsetupKidsMode();\n", "theme.cfg"), "");
  }
  ASSERT_EQ(script.run(text + "\n\nsetupGame();\n", "theme.cfg"), "");
  // References to shaders are resolved here and not while the scene is built, so the script may
  // name a shader before defining it. The functions for play may use further shaders and files,
  // which is why the lists are read only after this call.
  ASSERT_EQ(script.run("Harness.play()", "play"), "");

  // Comparing with an empty list prints every recorded problem on failure, not just how many there
  // were.
  EXPECT_EQ(script.strings("problems"), std::vector<std::string>{});
  EXPECT_EQ(script.strings("printed"), std::vector<std::string>{});
  // Paths are the keys of a set whose values are true, so the keys are asked for. The same goes
  // for the shaders below, whose values are their numbers of deforms.
  std::vector<std::string> paths = script.strings("paths", true);
  for (const char* path : kLookedUpPaths) EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
  std::vector<std::string> shaders = script.strings("shaders", true);
  for (const char* name : kShadersAskedFor)
    EXPECT_NE(std::find(shaders.begin(), shaders.end(), name), shaders.end()) << name;
  std::vector<std::string> claims = script.strings("claims");
  // lua_next promises no order, so sorting makes the comparison stable. Duplicates are kept: two
  // columns claiming the same note for the same player would fail.
  std::sort(claims.begin(), claims.end());
  EXPECT_EQ(claims, scenario.claims);

  Ref<BBHTheme> theme = BBHTheme::createWithContentsOfDirectory(themeFolder());
  ASSERT_TRUE(theme);
  for (const std::string& file : script.strings("files")) {
    Ref<NSString> path = theme->pathForResource(file);
    // The whole path is compared, so a file of the same name found in some other folder does not
    // count.
    EXPECT_TRUE(path && path->utf8() == themeFolder() + "/" + file) << file << " is not in the theme folder";
  }
}

// GoogleTest builds test names from these labels, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Games, BundledThemeGame, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BundledTheme, EveryImageAndSoundOfTheFolderIsNamedByTheScript) {
  // Gathers the names over all scenarios, since a file may be used in just one kind of game. Being
  // a set, it also folds the repeated uses of a file into one entry.
  std::set<std::string> named;
  for (const Scenario& scenario : kScenarios) {
    ScriptRun script(scenario);
    std::string text = gameScript();
    // Results are ignored here because the test above already asserts that the same steps run
    // without an error in every scenario.
    if (scenario.kids) script.run(text + "\n\nsetupKidsMode();\n", "theme.cfg");
    script.run(text + "\n\nsetupGame();\n", "theme.cfg");
    // Sounds and images first named by the functions for play would otherwise be missing from the
    // list and look unused.
    script.run("Harness.play()", "play");
    for (const std::string& file : script.strings("files")) named.insert(file);
  }
  std::set<std::string> images;
  // Looks at the folder itself and not into subfolders. Other file types, such as the script
  // theme.cfg, are skipped, and the extension has to match in lower case.
  for (const auto& entry : std::filesystem::directory_iterator(themeFolder())) {
    std::string extension = entry.path().extension().string();
    if (extension == ".png" || extension == ".jpg" || extension == ".wav") images.insert(entry.path().filename().string());
  }
  // Equality works in both directions: a file that no scenario names fails just like a name
  // without a file.
  EXPECT_EQ(images, named);
}

// The main bundle path is shared by the whole process, so it is set for each test and changed
// again afterwards; otherwise later tests would go on looking in this folder.
class BundledThemeInTheBundle : public testing::Test {
 protected:
  void SetUp() override { NSBundle::setMainBundlePath(sourceFolder() + "/resources"); }
  void TearDown() override { NSBundle::setMainBundlePath(""); }
};

TEST_F(BundledThemeInTheBundle, IsTheDefaultThemeWithAFullScreenBackgroundForEveryKindOfGame) {
  Ref<BBHTheme> theme = BBHTheme::defaultTheme();
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->title()->utf8(), "Platter");
  EXPECT_FALSE(theme->parentTheme());
  struct Case {
    Ref<NSDictionary> settings;
    const char* file;
  };
  // Each case differs from the first in one respect that selects the file: level 0 gives the kids'
  // picture, two players the "2p" one and liveEnabled the "live" one. The live case leaves
  // numberOfPlayers out, so the choice must work without it.
  for (const Case& test :
       {Case{NSDictionary::dictionaryWithEntries({{"level", 2}, {"numberOfPlayers", 1}}), "background.jpg"},
        Case{NSDictionary::dictionaryWithEntries({{"level", 0}, {"numberOfPlayers", 1}}), "background-kids.jpg"},
        Case{NSDictionary::dictionaryWithEntries({{"level", 2}, {"numberOfPlayers", 2}}), "background-2p.jpg"},
        Case{NSDictionary::dictionaryWithEntries({{"level", 2}, {"liveEnabled", true}}), "background-live.jpg"}}) {
    Ref<NSString> path = theme->defaultBackgroundPathWithSettings(test.settings);
    Ref<UIImage> image = theme->defaultBackgroundWithSettings(test.settings);
    // Stops the test before the null path or image would be used in the checks below.
    ASSERT_TRUE(path && image) << test.file;
    EXPECT_EQ(path->utf8(), themeFolder() + "/" + test.file);
    // Compares the size the image reports, so a picture that loads but does not measure 320 by 480
    // fails.
    EXPECT_EQ(image->size(), (CGSize{320, 480})) << path->utf8();
  }
}

// Before the game's operations exist, every call of the script reaches an object without them:
// the host logs each one and the script still runs to its end.
TEST(BundledTheme, RunsToItsEndInTheScriptHostWhereTheGameLacksItsOperations) {
  Ref<BBHLuaContext> context = BBHLuaContext::context(LuaTrust::Bundle);
  // A plain NSObject takes the place of the game, so calls such as addScene: find no method on it.
  context->setValueForKey(makeRef<NSObject>(), "game");
  context->setCode(gameScript());
  // Capturing starts before the first entry function, so the messages of both runs are in the log.
  NSLogCapture log;
  testing::internal::CaptureStdout();
  context->runWithEntryFunction("setupKidsMode");
  // Comes second, so that the check on kidsMode shows the flag surviving another run of the whole
  // text.
  context->runWithEntryFunction("setupGame");
  // Copies the field of the table into a plain global, which can then be fetched by a single name
  // below.
  context->runBuffer("kidsModeKept = BopBop.kidsMode");
  std::string printed = testing::internal::GetCapturedStdout();

  // rfind with start 0 matches only at the beginning of the line, so a line may contain the word
  // "error" further on.
  for (const std::string& line : log.lines()) EXPECT_NE(line.rfind("error", 0), 0u) << line;
  // Shows that missing operations really were logged; with an empty log the loop above would pass
  // without checking anything.
  EXPECT_TRUE(log.contains("selector addScene:"));
  // Shaders are defined and named even while their textures cannot be found.
  EXPECT_TRUE(BBHShader::shaderNamed("background"_ns));
  // Shaders are looked up by name without reference to the context, so they are cleared to keep
  // them from showing up in later tests.
  BBHShader::clearNamedShaders();
  bool kidsModeKept = false;
  // The result of boolNamed is tested as well as the value, so a global that could not be read
  // fails too.
  EXPECT_TRUE(context->boolNamed(&kidsModeKept, "kidsModeKept") && kidsModeKept);
}

}  // namespace
