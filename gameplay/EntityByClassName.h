#pragma once
// Entities the theme script asks the game for, made by class name through the runtime, so that a
// class joins the game by registering itself: its initializer (or factory) is a class method of
// the selector given here, taking the game controller and the settings and answering the entity.
//
//   // BBHSprite.cpp, at the end
//   cls.classMethod<&BBHSprite::create>("initWithGame:settings:");

#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "scene/BBHGameEntity.h"

inline constexpr char kEntityInitializer[] = "initWithGame:settings:";

// The new entity; nil, with one log line naming the class and `operation`, when the class is not
// registered, does not answer the selector or makes something that is not an entity.
Ref<BBHGameEntity> makeEntityOfClassNamed(std::string_view className, std::string_view makerSelector,
                                          std::string_view operation, const id& gameController,
                                          const Ref<NSDictionary>& settings);
