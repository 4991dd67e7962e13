#pragma once
// One note lane, made by the theme script: the MIDI note (and time span) it claims, the kind of
// note it carries, the ten curves its notes travel along (position, scale and rotation per axis,
// then alpha), and the shaders of its notes, hit flash and hold tails. In play it keeps the notes
// not yet in the scene and streams them in ahead of time, rolls bonus notes, lists the notes that
// can be hit now, counts the maximum score of those, pulses while its streak lasts and draws its
// plain notes in one batch.
//
//   making · notes · update · drawing · properties

#include <array>
#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHCurveGenerator.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHMutableMesh.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

class BBHTap;

class BBHColumn : public BBHGameEntity {
  BOPBOP_CLASS(BBHColumn, BBHGameEntity)

  static constexpr size_t kCurveCount = 10;
  enum CurveSlot : size_t {
    kPositionX, kPositionY, kPositionZ, kScaleX, kScaleY, kScaleZ, kRotationX, kRotationY, kRotationZ, kAlpha,
  };
  static constexpr double kDefaultTimeWindow = 2.4;
  static constexpr double kNoWindowEnd = 10000000000.0;
  // The streak from which the pulse shows.
  static constexpr int32_t kPulseStreak = 3;

  // ---- making ----
  // initWithGame:
  explicit BBHColumn(const id& gameController);
  // initWithGame:settings: the lane's keys only (not the entity's). Throws BBHThemingFailException
  // for malformed curve points.
  BBHColumn(const id& gameController, const Ref<NSDictionary>& settings);
  static bool shouldBatchTapMeshSubmission() { return true; }
  void makeCurveGeneratorForPropertyFromDictionary(int32_t slot, const Ref<NSDictionary>& settings);

  // ---- notes ----
  // Appended unless a waiting note starts at the same time.
  void addTap(const Ref<BBHTap>& tap);
  void tapBecameTouchable(BBHTap* tap);
  void tapBecameUntouchable(BBHTap* tap);

  // ---- update ----
  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  // ---- drawing ----
  void drawWithRenderer(BBHRenderer* renderer) override;

  // ---- properties ----
  const Ref<NSMutableArray>& taps() const noexcept { return taps_; }
  const Ref<NSMutableArray>& touchableTaps() const noexcept { return touchableTaps_; }
  const Ref<NSDictionary>& columnSettings() const noexcept { return columnSettings_; }
  const std::array<Ref<BBHCurveGenerator>, kCurveCount>& curveGenerators() const noexcept { return curveGenerators_; }
  float getEndPosX() const noexcept { return endPos_.x; }
  float getEndPosY() const noexcept { return endPos_.y; }
  vec3_s startPos() const noexcept { return startPos_; }
  void setStartPos(vec3_s pos) noexcept { startPos_ = pos; }
  vec3_s endPos() const noexcept { return endPos_; }
  void setEndPos(vec3_s pos) noexcept { endPos_ = pos; }
  vec3_s positionEaseTypes() const noexcept { return positionEaseTypes_; }
  void setPositionEaseTypes(vec3_s types) noexcept { positionEaseTypes_ = types; }
  vec3_s scaleEaseTypes() const noexcept { return scaleEaseTypes_; }
  void setScaleEaseTypes(vec3_s types) noexcept { scaleEaseTypes_ = types; }
  double timeWindow() const noexcept { return timeWindow_; }
  void setTimeWindow(double window) noexcept { timeWindow_ = window; }
  int32_t claimedNote() const noexcept { return claimedNote_; }
  void setClaimedNote(int32_t note) noexcept { claimedNote_ = note; }
  int32_t claimedNoteTapType() const noexcept { return claimedNoteTapType_; }
  void setClaimedNoteTapType(int32_t type) noexcept { claimedNoteTapType_ = type; }
  double claimedNoteWindowStartTime() const noexcept { return claimedNoteWindowStartTime_; }
  void setClaimedNoteWindowStartTime(double time) noexcept { claimedNoteWindowStartTime_ = time; }
  double claimedNoteWindowDuration() const noexcept { return claimedNoteWindowDuration_; }
  void setClaimedNoteWindowDuration(double time) noexcept { claimedNoteWindowDuration_ = time; }
  int32_t columnId() const noexcept { return columnId_; }
  void setColumnId(int32_t id) noexcept { columnId_ = id; }
  int32_t columnStreak() const noexcept { return columnStreak_; }
  void setColumnStreak(int32_t streak) noexcept { columnStreak_ = streak; }
  int32_t playerIndex() const noexcept { return playerIndex_; }
  void setPlayerIndex(int32_t index) noexcept { playerIndex_ = index; }
  float tapHoldEmitFrequency() const noexcept { return tapHoldEmitFrequency_; }
  void setTapHoldEmitFrequency(float seconds) noexcept { tapHoldEmitFrequency_ = seconds; }
  Ref<BBHShader> tapShader() const { return tapShader_.lock(); }
  void setTapShader(const Ref<BBHShader>& shader) { tapShader_ = shader; }
  Ref<BBHShader> tapFlashShader() const { return tapFlashShader_.lock(); }
  void setTapFlashShader(const Ref<BBHShader>& shader) { tapFlashShader_ = shader; }
  Ref<BBHShader> tapHoldShader() const { return tapHoldShader_.lock(); }
  void setTapHoldShader(const Ref<BBHShader>& shader) { tapHoldShader_ = shader; }
  Ref<BBHShader> tapHoldActiveShader() const { return tapHoldActiveShader_.lock(); }
  void setTapHoldActiveShader(const Ref<BBHShader>& shader) { tapHoldActiveShader_ = shader; }
  const Ref<BBHQuad>& pulseQuad() const noexcept { return pulseQuad_; }
  void setPulseQuad(const Ref<BBHQuad>& quad) { pulseQuad_ = quad; }
  const Ref<NSString>& colorChangeSpritePath() const noexcept { return colorChangeSpritePath_; }
  void setColorChangeSpritePath(const Ref<NSString>& path) { colorChangeSpritePath_ = path; }
  int32_t maximumPossibleScore() const noexcept { return maximumPossibleScore_; }
  bool noTapFall() const noexcept { return noTapFall_; }
  void setNoTapFall(bool noTapFall) noexcept { noTapFall_ = noTapFall; }
  bool holdSpritesShouldTakeSizeOfTapSprites() const noexcept { return holdSpritesShouldTakeSizeOfTapSprites_; }
  const Ref<BBHMutableMesh>& tapMesh() const noexcept { return tapMesh_; }

 private:
  void readSettings(const NSDictionary& settings);
  void fillEmptyCurves();
  void streamTapsIn(double time);
  void rollBonus(BBHTap& tap);
  float bonusTapLikelihood();
  void pulse(double deltaTime);

  Ref<NSMutableArray> taps_ = NSMutableArray::array();
  double nextTapReloadTime_ = 0;
  Ref<NSMutableArray> touchableTaps_ = NSMutableArray::array();
  Ref<NSDictionary> columnSettings_;
  Ref<NSString> colorChangeSpritePath_;
  Ref<BBHQuad> pulseQuad_;
  Weak<BBHShader> tapShader_, tapFlashShader_, tapHoldShader_, tapHoldActiveShader_;
  Ref<BBHMutableMesh> tapMesh_ = makeRef<BBHMutableMesh>();
  float tapHoldEmitFrequency_ = 0.08f;
  int32_t maximumPossibleScore_ = 0;
  int32_t columnId_ = 0;
  int32_t columnStreak_ = 0;
  int32_t claimedNote_ = -1;
  int32_t claimedNoteTapType_ = 0;
  double claimedNoteWindowStartTime_ = 0;
  double claimedNoteWindowDuration_ = kNoWindowEnd;
  double timeWindow_ = kDefaultTimeWindow;
  int32_t playerIndex_ = 0;
  vec3_s startPos_{}, endPos_{};
  vec3_s startScale_{}, endScale_{}, startRot_{}, endRot_{};
  std::array<Ref<BBHCurveGenerator>, kCurveCount> curveGenerators_;
  bool noTapFall_ = false;
  vec3_s positionEaseTypes_{}, scaleEaseTypes_{};
  bool holdSpritesShouldTakeSizeOfTapSprites_ = false;
};
