#pragma once
// An invisible entity that calls a function of the game's script at its fire time, with its
// parameters as the one argument, and then leaves the tree: the chart's mapped notes become these.

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHGameEntity.h"

class BBHLuaCallGameEntity : public BBHGameEntity {
  BOPBOP_CLASS(BBHLuaCallGameEntity, BBHGameEntity)

  BBHLuaCallGameEntity() = default;

  void trigger() override;

  const Ref<NSString>& functionName() const noexcept { return functionName_; }
  void setFunctionName(const Ref<NSString>& name);
  const Ref<NSDictionary>& params() const noexcept { return params_; }
  void setParams(const Ref<NSDictionary>& params);

 private:
  Ref<NSString> functionName_;
  Ref<NSDictionary> params_;
};
