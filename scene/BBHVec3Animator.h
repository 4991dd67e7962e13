#pragma once
// Drives a vector property of its parent: each axis along a curve generator of its own. It
// writes from its first update on, also before its start time (the start vector holds until
// then); "pos", "rot" and "scale" are written straight into the parent's fields, any other
// property through its key.

#include <array>

#include "scene/BBHAnimator.h"
#include "scene/BBHCurveGenerator.h"
#include "scene/gr_types.h"

class BBHVec3Animator : public BBHAnimator {
  BOPBOP_CLASS(BBHVec3Animator, BBHAnimator)

  // The animator keys and "startVector" (absent: relative), "targetVector", "deltaVector" (a
  // relative target that wins over "targetVector"), "xCurve", "yCurve", "zCurve" (curve
  // settings per axis) and "noOptimization".
  BBHVec3Animator(const id& gameController, const Ref<NSDictionary>& settings);

  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  vec3_s startVector() const noexcept { return startVector_; }
  vec3_s targetVector() const noexcept { return targetVector_; }

 private:
  enum class Field { None, Position, Rotation, Scale };

  bool resolveRelativeValues(BBHGameEntity& parent);
  bool makeCurveGenerators();
  void bindField();
  void write(BBHGameEntity& parent, vec3_s value);

  vec3_s targetVector_{};
  vec3_s startVector_{};
  Field outputField_ = Field::None;
  std::array<Ref<BBHCurveGenerator>, 3> curveGenerators_;
  bool triedToGetPropertyPointer_ = false;
};
