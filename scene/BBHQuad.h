#pragma once
// The four-vertex mesh behind every sprite, glyph and bar: a rectangle centred on its position
// whose corners follow its size and whose vertex alpha follows its alpha.
//
// Vertex order, y downwards: 0 bottom right, 1 bottom left, 2 top right, 3 top left.

#include "platform/foundation/NSDictionary.h"
#include "scene/BBHMesh.h"

class BBHQuad : public BBHMesh {
  BOPBOP_CLASS(BBHQuad, BBHMesh)

  BBHQuad() = default;

  // White, corners from the size, texture coordinates with t = 0 at the top.
  static Ref<BBHQuad> quadWithSizePosition(vec2_s size, vec3_s position);
  // Takes the shader and its size; the corners follow that size at the next updateMesh.
  static Ref<BBHQuad> quadFromShaderPosition(const Ref<BBHShader>& shader, vec3_s position);
  // The shader named by "shader", "position" (absent: the origin), then "alpha" (absent: 0).
  static Ref<BBHQuad> quadWithSettings(const Ref<NSDictionary>& settings);

  // Clamps alpha to 0..1, sets the corners (unless explicit) and every vertex's alpha byte.
  void updateMesh();

  // Explicit corners, kept by updateMesh from now on.
  void setVerticesTopLeftTopRightBottomLeftBottomRight(vec3_s topLeft, vec3_s topRight, vec3_s bottomLeft,
                                                       vec3_s bottomRight);
  void setTexCoordsTopLeftTopRightBottomLeftBottomRight(texcoord_s topLeft, texcoord_s topRight,
                                                        texcoord_s bottomLeft, texcoord_s bottomRight);
  // The selector is spelt "bottomeLeft".
  void setColorsTopLeftTopRightBottomeLeftBottomRight(rgba_s topLeft, rgba_s topRight, rgba_s bottomLeft,
                                                      rgba_s bottomRight);
  void setColor(rgba_s color);

  std::string description() const override;

  bool useExplicitVerts() const noexcept { return useExplicitVerts_; }
  void setUseExplicitVerts(bool useExplicitVerts) noexcept { useExplicitVerts_ = useExplicitVerts; }

 private:
  Ref<BBHMesh> makeEmpty() const override;
  void setCornersFromSize();

  bool useExplicitVerts_ = false;
};
