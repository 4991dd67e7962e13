/*
 * Holds the vertices of a drawable strip and prepares them for OpenGL ES. applyDeformations
 * rebuilds a second buffer from the original vertices, bind points the client arrays at one of the
 * two buffers, and draw issues the strip from whatever was bound last. applyTransform and
 * unapplyTransform push and pop the model-view transform, so they have to be called in pairs.
 * Parents own their children while the link back is weak, so that link creates no ownership cycle.
 */
#include "scene/BBHMesh.h"

#include <GLES/gl.h>

#include <algorithm>

#include "platform/foundation/FormatArgument.h"
#include "platform/foundation/NSArray.h"
#include "platform/runtime/ClassBuilder.h"

#include "scene/BBHRenderer.h"
#include "scene/ModelViewTransform.h"

// ---- making and copying ----

Ref<BBHMesh> BBHMesh::quad() {
  auto mesh = makeRef<BBHMesh>();
  mesh->allocateVerts(4);
  // The order zigzags right, left, right, left, so the strip's two triangles (0, 1, 2) and (1, 2,
  // 3) share the diagonal and cover the rectangle.
  const vec3_s positions[] = {{320, 480, 0}, {0, 480, 0}, {320, 0, 0}, {0, 0, 0}};
  const texcoord_s texcoords[] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    mesh->verts_[i].position = positions[i];
    mesh->verts_[i].texcoord = texcoords[i];
    mesh->verts_[i].color = make_color(255, 255, 255, 255);
  }
  return mesh;
}

Ref<BBHMesh> BBHMesh::makeEmpty() const { return makeRef<BBHMesh>(); }

id BBHMesh::copy() const {
  // makeEmpty is virtual, so a subclass that overrides it gets a copy of its own class. Whatever
  // is not assigned below keeps its constructed value, including placement, alpha, children,
  // parent and the deformed buffer.
  Ref<BBHMesh> mesh = makeEmpty();
  mesh->verts_ = verts_;
  // The count travels separately because it can be smaller than the array, as in a batch with
  // spare room.
  mesh->vertCount_ = vertCount_;
  mesh->copyAttributesFrom(*this);
  mesh->frameTime_ = frameTime_;
  mesh->shader_ = shader_;
  return mesh;
}

std::string BBHMesh::description() const {
  return formatString("<BBHMesh: pos = (%f,%f,%f),  size = (%f,%f)>", pos_.x, pos_.y, pos_.z, size_.x, size_.y);
}

void BBHMesh::allocateVerts(uint32_t count) {
  verts_.assign(count, vertex_s{});
  vertCount_ = count;
}

// ---- children ----

void BBHMesh::addChild(const Ref<BBHMesh>& child) {
  if (!child) return;
  child->parent_ = this;
  children_.push_back(child);
}

void BBHMesh::removeAllChildren() { children_.clear(); }

void BBHMesh::removeFromParent() {
  Ref<BBHMesh> parent = parent_.lock();
  if (!parent) return;
  auto& siblings = parent->children_;
  auto found = std::find(siblings.begin(), siblings.end(), this);
  // This may release the last reference to the mesh, so no member may be used after it.
  if (found != siblings.end()) siblings.erase(found);
}

// ---- clock ----

double BBHMesh::frameTime() const {
  if (frameTime_ >= 0) return frameTime_;
  BBHRenderer* renderer = BBHRenderer::currentRenderer();
  return renderer ? renderer->frameTime() : 0;
}

// ---- transform and deformation ----

void BBHMesh::applyTransform() const { pushModelViewTransform(pos_, rot_, scale_); }

void BBHMesh::unapplyTransform() const { popModelViewTransform(); }

void BBHMesh::applyDeformations(const std::vector<Ref<BBHDeformFunc>>& deformations) {
  if (deformations.empty() || vertCount_ == 0) return;
  // The copy is allocated once and refreshed by copying.
  deformedVerts_.resize(verts_.size());
  // Starting from the originals keeps repeated passes from adding up, while the deformations
  // within one pass do build on each other.
  std::copy(verts_.begin(), verts_.end(), deformedVerts_.begin());
  const double time = frameTime();
  for (const auto& deformation : deformations) {
    if (deformation) deformation->applyToBufferCountTime(deformedVerts_.data(), vertCount_, time);
  }
}

void BBHMesh::applyAffineTransform(double a, double b, double c, double d, double tx, double ty) {
  for (uint32_t i = 0; i < vertCount_; ++i) {
    vec3_s& p = verts_[i].position;
    // Both inputs are saved first because p.x is overwritten before p.y is computed from the old
    // x.
    const double x = p.x, y = p.y;
    p.x = float(a * x + c * y + tx);
    p.y = float(b * x + d * y + ty);
  }
}

// ---- binding and drawing ----

void BBHMesh::bind() {
  if (BBHRenderer* renderer = BBHRenderer::currentRenderer()) renderer->setCurrentMesh(this);
  if (vertCount_ == 0) return;
  // The arrays are read from client memory when drawing, so the chosen vector must not be resized
  // between bind and draw.
  const vertex_s* source = deformedVerts_.empty() ? verts_.data() : deformedVerts_.data();
  glVertexPointer(3, GL_FLOAT, sizeof(vertex_s), &source->position);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(vertex_s), &source->color);
  glTexCoordPointer(2, GL_FLOAT, sizeof(vertex_s), &source->texcoord);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void BBHMesh::unbind() {
  if (BBHRenderer* renderer = BBHRenderer::currentRenderer()) renderer->setCurrentMesh(nullptr);
}

void BBHMesh::draw() {
  // A strip of n vertices yields n - 2 triangles, so four vertices give two.
  if (vertCount_ > 0) glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(vertCount_));
}

namespace {
Ref<NSArray> meshChildren(BBHMesh* mesh) {
  return NSArray::arrayWithVector({mesh->children().begin(), mesh->children().end()});
}
}  // namespace

BOPBOP_REGISTER(BBHMesh) {
  cls.classMethod<&BBHMesh::quad>("quad");
  cls.property<&BBHMesh::shader, &BBHMesh::setShader>("shader");
  cls.property<&meshChildren>("children");
  cls.method<&BBHMesh::addChild>("addChild:");
  cls.method<&BBHMesh::removeAllChildren>("removeAllChildren");
  cls.method<&BBHMesh::removeFromParent>("removeFromParent");
  cls.property<&BBHMesh::position, &BBHMesh::setPosition>("position");
  cls.property<&BBHMesh::size, &BBHMesh::setSize>("size");
  cls.property<&BBHMesh::scale, &BBHMesh::setScale>("scale");
  cls.property<&BBHMesh::rot, &BBHMesh::setRot>("rot");
  cls.property<&BBHMesh::alpha, &BBHMesh::setAlpha>("alpha");
  cls.property<&BBHMesh::frameTime, &BBHMesh::setFrameTime>("frameTime");
}
