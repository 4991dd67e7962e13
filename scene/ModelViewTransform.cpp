/*
 * Places nodes through GL's matrix stack, whose depth is limited, so each push needs its pop.
 */
#include "scene/ModelViewTransform.h"

#include <GLES/gl.h>

void rotateByDegrees(vec3_s rotation) {
  if (rotation.x != 0.0f) glRotatef(rotation.x, 1, 0, 0);
  if (rotation.y != 0.0f) glRotatef(rotation.y, 0, 1, 0);
  if (rotation.z != 0.0f) glRotatef(rotation.z, 0, 0, 1);
}

void pushModelViewTransform(vec3_s position, vec3_s rotation, vec3_s scale) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // GL applies the last call to vertices first: they are scaled, then rotated, then moved.
  glTranslatef(position.x, position.y, position.z);
  rotateByDegrees(rotation);
  if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) glScalef(scale.x, scale.y, scale.z);
}

void popModelViewTransform() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
