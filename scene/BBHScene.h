#pragma once
// A scene node of the entity tree: what currentScene finds.

#include "scene/BBHGameEntity.h"

class BBHScene : public BBHGameEntity {
  BOPBOP_CLASS(BBHScene, BBHGameEntity)
  using BBHGameEntity::BBHGameEntity;
};
