#pragma once
// Keys of the game-settings dictionary that screens build and the game reads. They live here, below
// gameplay, because a theme's loading background is chosen from the same settings.

inline constexpr char kBBHGameTrack[] = "track";
inline constexpr char kBBHGameDifficultyLevel[] = "level";
inline constexpr char kBBHGameNumberOfPlayers[] = "numberOfPlayers";
inline constexpr char kBBHGameSecondPlayerRecording[] = "secondPlayerRecording";
inline constexpr char kBBHGameLiveEnabled[] = "liveEnabled";
inline constexpr char kBBHGameLiveReportInterval[] = "liveReportInterval";  // seconds between live-service reports
inline constexpr char kBBHGameShakesDisabled[] = "shakesDisabled";
inline constexpr char kBBHGameRandomSeed[] = "randomSeed";  // a game replays from it; without it, the clock
inline constexpr char kBBHGameChallengeId[] = "challengeId";
// The song information box shown while the game loads (a view).
inline constexpr char kBBHGameInfoView[] = "infoView";
