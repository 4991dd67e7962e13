/*
 * Builds white four-vertex rectangles and brings their corners and alpha bytes into line with the
 * size and alpha kept in the base mesh. The three makers chain: settings go to the shader maker,
 * which goes to the size maker. The corner, texture and colour setters write straight into the
 * vertex array and do nothing unless it holds exactly four vertices. A size or alpha set after
 * making reaches the vertices through updateMesh, so that call has to come after them.
 */
#include "scene/BBHQuad.h"

#include "platform/foundation/FormatArgument.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHShader.h"
#include "scene/ShaderSettings.h"

namespace {
constexpr uint32_t kQuadVertCount = 4;
}  // namespace

Ref<BBHQuad> BBHQuad::quadWithSizePosition(vec2_s size, vec3_s position) {
  auto quad = makeRef<BBHQuad>();
  quad->setSize(size);
  quad->setPosition(position);
  // Allocation comes before the corner, texture and colour calls, which return without effect
  // while the count is not four.
  quad->allocateVerts(kQuadVertCount);
  quad->setCornersFromSize();
  quad->setTexCoordsTopLeftTopRightBottomLeftBottomRight({0, 0}, {1, 0}, {0, 1}, {1, 1});
  quad->setColor(make_color(255, 255, 255, 255));
  return quad;
}

Ref<BBHQuad> BBHQuad::quadFromShaderPosition(const Ref<BBHShader>& shader, vec3_s position) {
  auto quad = quadWithSizePosition(make_vec2(1, 1), position);
  quad->setShader(shader);
  // A null shader leaves the size at 1 by 1. The corners were laid out for that size and stay half
  // a unit from the centre until updateMesh.
  if (shader) quad->setSize(shader->size());
  return quad;
}

Ref<BBHQuad> BBHQuad::quadWithSettings(const Ref<NSDictionary>& settings) {
  const id position = settings ? settings->objectForKey("position") : nullptr;
  auto quad = quadFromShaderPosition(
      BBHShader::shaderNamed(settings ? castRef<NSString>(settings->objectForKey("shader")) : nullptr),
      position ? vec3_from_array(position) : make_vec3(0, 0, 0));
  const auto alpha = settingsNumber(settings.get(), "alpha");
  // The white vertices carry alpha 255 from the size maker; updateMesh replaces it with this
  // value.
  quad->setAlpha(alpha ? alpha->floatValue() : 0.0f);
  return quad;
}

Ref<BBHMesh> BBHQuad::makeEmpty() const { return makeRef<BBHQuad>(); }

void BBHQuad::setCornersFromSize() {
  // Corners are offsets from the centre, without the position: 100 by 50 gives x of -50 and 50, y
  // of -25 and 25.
  const float halfWidth = size().x / 2, halfHeight = size().y / 2;
  setVerticesTopLeftTopRightBottomLeftBottomRight(
      {-halfWidth, -halfHeight, 0}, {halfWidth, -halfHeight, 0}, {-halfWidth, halfHeight, 0},
      {halfWidth, halfHeight, 0});
  // The setter has just marked the corners explicit; unless that is undone, updateMesh would
  // ignore later sizes.
  useExplicitVerts_ = false;
}

std::string BBHQuad::description() const {
  return formatString("<BBHQuad: pos = %d,%d size = %d,%d alpha=%0.01f>", static_cast<int32_t>(position().x),
                      static_cast<int32_t>(position().y), static_cast<int32_t>(size().x),
                      static_cast<int32_t>(size().y), alpha());
}

void BBHQuad::updateMesh() {
  // Written so that a NaN alpha also ends at 0.
  setAlpha(alpha() > 1 ? 1.0f : (alpha() >= 0 ? alpha() : 0.0f));
  if (vertCount() != kQuadVertCount) return;
  if (!useExplicitVerts_) setCornersFromSize();
  // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 gives 127. The clamp above keeps the
  // product within a byte.
  const auto alphaByte = static_cast<uint8_t>(static_cast<int32_t>(alpha() * 255));
  for (uint32_t i = 0; i < kQuadVertCount; ++i) verts()[i].color.a = alphaByte;
}

void BBHQuad::setVerticesTopLeftTopRightBottomLeftBottomRight(vec3_s topLeft, vec3_s topRight,
                                                              vec3_s bottomLeft, vec3_s bottomRight) {
  if (vertCount() != kQuadVertCount) return;
  vertex_s* v = verts();
  v[3].position = topLeft;
  v[2].position = topRight;
  v[1].position = bottomLeft;
  v[0].position = bottomRight;
  useExplicitVerts_ = true;
}

void BBHQuad::setTexCoordsTopLeftTopRightBottomLeftBottomRight(texcoord_s topLeft, texcoord_s topRight,
                                                               texcoord_s bottomLeft, texcoord_s bottomRight) {
  if (vertCount() != kQuadVertCount) return;
  vertex_s* v = verts();
  v[3].texcoord = topLeft;
  v[2].texcoord = topRight;
  v[1].texcoord = bottomLeft;
  v[0].texcoord = bottomRight;
}

// The alpha given here lasts until the next updateMesh, which overwrites that byte and leaves red,
// green and blue.
void BBHQuad::setColorsTopLeftTopRightBottomeLeftBottomRight(rgba_s topLeft, rgba_s topRight, rgba_s bottomLeft,
                                                             rgba_s bottomRight) {
  if (vertCount() != kQuadVertCount) return;
  vertex_s* v = verts();
  v[3].color = topLeft;
  v[2].color = topRight;
  v[1].color = bottomLeft;
  v[0].color = bottomRight;
}

void BBHQuad::setColor(rgba_s color) { setColorsTopLeftTopRightBottomeLeftBottomRight(color, color, color, color); }

BOPBOP_REGISTER(BBHQuad) {
  cls.classMethod<&BBHQuad::quadWithSizePosition>("quadWithSize:position:");
  cls.classMethod<&BBHQuad::quadFromShaderPosition>("quadFromShader:position:");
  cls.classMethod<&BBHQuad::quadWithSettings>("quadWithSettings:");
  cls.method<&BBHQuad::setVerticesTopLeftTopRightBottomLeftBottomRight>("setVerticesTopLeft:topRight:bottomLeft:bottomRight:");
  cls.method<&BBHQuad::setTexCoordsTopLeftTopRightBottomLeftBottomRight>("setTexCoordsTopLeft:topRight:bottomLeft:bottomRight:");
  cls.method<&BBHQuad::setColorsTopLeftTopRightBottomeLeftBottomRight>("setColorsTopLeft:topRight:bottomeLeft:bottomRight:");
  cls.method<&BBHQuad::updateMesh>("updateMesh");
  cls.method<&BBHQuad::setColor>("setColor:");
  // Setting this to false from a script hands the corners back to the size at the next updateMesh.
  cls.property<&BBHQuad::useExplicitVerts, &BBHQuad::setUseExplicitVerts>("useExplicitVerts");
}
