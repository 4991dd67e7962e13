#pragma once
// The model-view transform of a node in the scene: entities and meshes place themselves the same
// way, and a 3D layer turns its world by the same rotations.

#include "scene/gr_types.h"

// Rotates about x, then y, then z, by degrees; a zero angle issues no rotation.
void rotateByDegrees(vec3_s rotation);
// Selects the model-view matrix, pushes it, translates by `position`, rotates, and scales when
// any factor differs from 1.
void pushModelViewTransform(vec3_s position, vec3_s rotation, vec3_s scale);
// Selects the model-view matrix and pops it.
void popModelViewTransform();
