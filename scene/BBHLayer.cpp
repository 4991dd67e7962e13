/*
 * Draws a subtree in one of three ways and leaves the GL matrices as it found them. The
 * constructor turns settings into a mode and projection values; at draw time those values go
 * through set3D and set3DPerspective if the mode is 3D, while the 2D modes keep the projection
 * already in force. drawWithRenderer flushes, sets up the mode, draws the children, flushes again
 * and then undoes the setup, so each push needs its pop on the matching branch.
 */
#include "scene/BBHLayer.h"

#include <GLES/gl.h>

#include <cmath>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHRenderer.h"
#include "scene/ModelViewTransform.h"

namespace {

// Stand in when a layer gives none of the three values, and singly for a depth range or an angle
// that set3D finds unusable.
constexpr float kDefaultZNear = 400, kDefaultZFar = 7000, kDefaultFieldOfView = 45;

constexpr GLfloat kMaterialAmbient[] = {0.3f, 0.3f, 0.35f, 1.0f};
constexpr GLfloat kMaterialDiffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kMaterialSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kMaterialShininess = 40.0f;
constexpr GLfloat kLightAmbient[] = {0.1f, 0.1f, 0.1f, 1.0f};
constexpr GLfloat kLightDiffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
// The last component is 0, which makes this a directional light: the first three numbers are a
// direction, not a place.
constexpr GLfloat kLightPosition[] = {-50.0f, -50.0f, 50.0f, 0.0f};

// Ignores letter case, so "2D Immediate" gives 1. A missing value or an unknown word such as "4d"
// falls back to batched 2D.
int32_t modeFromSettings(const id& value) {
  const auto word = castRef<NSString>(value);
  if (!word) return BBHLayer::kBatched2DMode;
  const auto lower = word->lowercaseString();
  if (lower->utf8() == "2d immediate") return BBHLayer::kImmediate2DMode;
  if (lower->utf8() == "3d") return BBHLayer::k3DMode;
  return BBHLayer::kBatched2DMode;
}

}  // namespace

void set3DPerspective(float fieldOfView, float aspect, float zNear, float zFar) {
  // The angle spans the full view height, so half of it in radians is degrees × π / 360. With 45°
  // and zNear 400, top is about 165.7, and an aspect of 2/3 makes right about 110.5.
  const auto top = float(double(zNear) * std::tan(double(fieldOfView) * M_PI / 360.0));
  const float bottom = -top, right = top * aspect, left = -right;
  glFrustumf(left, right, bottom, top, zNear, zFar);
}

// ---- making ----

BBHLayer::BBHLayer(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(gameController, settings) {
  if (!settings) return;
  if (id position = settings->objectForKey("position")) setPos(vec3_from_array(position));
  mode_ = modeFromSettings(settings->objectForKey("renderingMode"));
  // An absent number becomes 0, which set3D takes as "not given".
  auto number = [&](std::string_view key) {
    const auto value = castRef<NSNumber>(settings->objectForKey(key));
    return value ? value->floatValue() : 0.0f;
  };
  zNear_ = number("zNear");
  zFar_ = number("zFar");
  fieldOfView_ = number("fieldOfView");
  const auto translates = castRef<NSNumber>(settings->objectForKey("translatesChildrenIn2dMode"));
  translatesChildrenIn2dMode_ = translates && translates->boolValue();
}

Ref<BBHLayer> BBHLayer::create(id gameController, Ref<NSDictionary> settings) {
  return makeRef<BBHLayer>(gameController, settings);
}

// ---- drawing ----

void BBHLayer::drawWithRenderer(BBHRenderer* renderer) {
  if (!visible() || !renderer) return;
  const double frameTime = renderer->frameTime();
  // Both ends are inclusive: a layer still draws at exactly its spawn or removal time.
  if (frameTime < spawnTime() || frameTime > removalTime()) return;
  // Whatever was queued before the layer draws first.
  renderer->flush();
  // Mode and translation are fixed here for the whole call, so a child that changes them while
  // drawing can't unbalance the pushes and pops.
  const int32_t mode = mode_;
  const bool translated = mode == kImmediate2DMode && translatesChildrenIn2dMode_;
  if (mode == k3DMode) {
    set3D(nullptr);
    renderer->setRenderingMode(BBHRenderer::k3DMode);
    rotateByDegrees(rotation());
    // Puts the plane's origin at the top left of the view; the negative y scale then makes y run
    // downwards. With a size of 1, point (160, 240, 0) lands on the view axis, worldDistance_ in
    // front of the eye.
    glTranslatef(-160, 240, -worldDistance_);
    glScalef(1, -size().y, 1);
  } else if (mode == kImmediate2DMode) {
    renderer->setRenderingMode(BBHRenderer::kImmediate2DMode);
    if (translated) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glTranslatef(pos().x, pos().y, pos().z);
    }
  }
  drawChildrenWithRenderer(renderer);
  // Meshes still queued must be drawn while the layer's matrices and mode are in force, so this
  // precedes the cleanup.
  renderer->flush();
  if (mode == kImmediate2DMode) {
    renderer->setRenderingMode(BBHRenderer::kBatched2DMode);
    if (translated) {
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
    }
  } else if (mode == k3DMode) {
    // Projection is popped first so that the model-view stack is the current one on return.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    renderer->setRenderingMode(BBHRenderer::kBatched2DMode);
  }
}

// Selects the stack before pushing, as the push goes to whichever is current. drawWithRenderer
// doesn't pop this matrix; that is left to the caller.
void BBHLayer::applyTransform() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void BBHLayer::set3D(const id&) {
  // Defaults are stored only if all three are zero, and the getters then report them.
  if (zNear_ == 0.0f && zFar_ == 0.0f && fieldOfView_ == 0.0f) {
    zNear_ = kDefaultZNear;
    zFar_ = kDefaultZFar;
    fieldOfView_ = kDefaultFieldOfView;
  }
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kMaterialAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kMaterialDiffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kMaterialSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kMaterialShininess);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // A near plane at or behind the eye, a far plane before it, or a view cone of no angle is no
  // frustum: GL refuses it with an error. Such a layer (say one that sets only its field of view,
  // or only its depth range) gets the default for what is unusable, while its own settings stay
  // as they were given.
  const bool usableDepthRange = zNear_ > 0.0f && zFar_ > zNear_;
  const bool usableFieldOfView = fieldOfView_ > 0.0f && fieldOfView_ < 180.0f;
  set3DPerspective(usableFieldOfView ? fieldOfView_ : kDefaultFieldOfView, 2.0f / 3.0f,
                   usableDepthRange ? zNear_ : kDefaultZNear, usableDepthRange ? zFar_ : kDefaultZFar);
  // Where 480 points fill the view height at a 45° field of view, whatever this layer's.
  worldDistance_ = float(240.0 / std::tan(0.392699));
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glAlphaFunc(GL_GREATER, 0.1f);
  glDisable(GL_ALPHA_TEST);
}

// Replaces the current projection without pushing it: 320 × 480 units, origin at the top left, y
// down. The model-view matrix is selected but not reset.
void BBHLayer::set2D(const id&) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, 320, 480, 0, -1, 1);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glMatrixMode(GL_MODELVIEW);
}

BOPBOP_REGISTER(BBHLayer) {
  using L = BBHLayer;
  cls.classMethod<&L::create>("initWithGame:settings:");
  cls.property<&L::mode, &L::setMode>("mode");
  cls.property<&L::worldDistance>("worldDistance");
  cls.property<&L::zNear, &L::setZNear>("zNear");
  cls.property<&L::zFar, &L::setZFar>("zFar");
  cls.property<&L::fieldOfView, &L::setFieldOfView>("fieldOfView");
  cls.property<&L::translatesChildrenIn2dMode, &L::setTranslatesChildrenIn2dMode>("translatesChildrenIn2dMode");
  // The colon stands for one argument, hence the unused parameter of both methods.
  cls.method<&L::set3D>("set3D:");
  cls.method<&L::set2D>("set2D:");
}
