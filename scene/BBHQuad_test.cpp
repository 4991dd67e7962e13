/*
 * Checks quads by reading their four vertices back after each change. Tests that alter size or
 * alpha call updateMesh before reading, since the vertices take up the new values there. Two tests
 * go through the runtime by class and selector name instead of relying on direct C++ calls alone,
 * and one registers a shader in the shared name table, which it clears at its end.
 */
#include "scene/BBHQuad.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/NSArray.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "scene/testing/RendererFixture.h"

namespace {

void expectVec3(vec3_s actual, vec3_s expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(BBHQuad, CornersAndTextureCoordinatesFollowTheVertexOrder) {
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(100, 50), make_vec3(160, 240, 0));
  ASSERT_EQ(quad->vertCount(), 4u);
  // Indexed by vertex: 100 by 50 halves to 50 and 25, so entry 0 is bottom right at (50, 25) with
  // texture (1, 1), and entry 3 is top left at (-50, -25) with (0, 0).
  const struct {
    vec3_s position;
    texcoord_s texcoord;
  } expected[] = {{{50, 25, 0}, {1, 1}}, {{-50, 25, 0}, {0, 1}}, {{50, -25, 0}, {1, 0}}, {{-50, -25, 0}, {0, 0}}};
  for (int i = 0; i < 4; ++i) {
    const vertex_s& v = quad->verts()[i];
    expectVec3(v.position, expected[i].position);
    EXPECT_EQ(v.texcoord.s, expected[i].texcoord.s) << i;
    EXPECT_EQ(v.texcoord.t, expected[i].texcoord.t) << i;
    EXPECT_EQ(v.color.r, 255);
    EXPECT_EQ(v.color.a, 255);
  }
  expectVec3(quad->position(), {160, 240, 0});
  // The maker lays its corners through the explicit setter, so the flag must have been lowered
  // again.
  EXPECT_FALSE(quad->useExplicitVerts());
  EXPECT_EQ(quad->shader(), nullptr);
}

TEST(BBHQuad, CornersFollowTheSizeUnlessExplicit) {
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(100, 50), make_vec3(0, 0, 0));
  quad->setSize(make_vec2(10, 4));
  quad->updateMesh();
  expectVec3(quad->verts()[0].position, {5, 2, 0});

  quad->setVerticesTopLeftTopRightBottomLeftBottomRight({1, 2, 0}, {3, 4, 0}, {5, 6, 0}, {7, 8, 0});
  EXPECT_TRUE(quad->useExplicitVerts());
  // A size of 40 by 40 would put the corners at 20 and -20 if the explicit ones were not kept.
  quad->setSize(make_vec2(40, 40));
  quad->updateMesh();
  expectVec3(quad->verts()[3].position, {1, 2, 0});
  expectVec3(quad->verts()[2].position, {3, 4, 0});
  expectVec3(quad->verts()[1].position, {5, 6, 0});
  expectVec3(quad->verts()[0].position, {7, 8, 0});
}

TEST(BBHQuad, VertexAlphaFollowsTheClampedAlpha) {
  // Above, below, inside and on the edge of the range, then NaN, which fails both comparisons in
  // the clamp and so ends at 0. The byte for 0.5 is 127.5 cut to 127.
  const struct {
    float alpha;
    float clamped;
    uint8_t byte;
  } cases[] = {{1.5f, 1, 255}, {-0.2f, 0, 0}, {0.5f, 0.5f, 127}, {1, 1, 255}, {NAN, 0, 0}};
  for (const auto& c : cases) {
    auto quad = BBHQuad::quadWithSizePosition(make_vec2(2, 2), make_vec3(0, 0, 0));
    // The starting alpha of 200 matches no expected byte, so a vertex that updateMesh skips shows
    // up.
    quad->setColor(make_color(10, 20, 30, 200));
    quad->setAlpha(c.alpha);
    quad->updateMesh();
    EXPECT_EQ(quad->alpha(), c.clamped) << c.alpha;
    for (int i = 0; i < 4; ++i) {
      const rgba_s colour = quad->verts()[i].color;
      EXPECT_EQ(colour.a, c.byte) << c.alpha;
      EXPECT_EQ(colour.g, 20);  // the hue stays
    }
  }
}

TEST(BBHQuad, CornerSettersAddressVerticesThreeTwoOneZero) {
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(2, 2), make_vec3(0, 0, 0));
  // Each red value is the index of the vertex it should land in, top left 3 down to bottom right
  // 0, so one loop can check against i.
  quad->setColorsTopLeftTopRightBottomeLeftBottomRight(make_color(3, 0, 0, 0), make_color(2, 0, 0, 0),
                                                       make_color(1, 0, 0, 0), make_color(0, 0, 0, 0));
  quad->setTexCoordsTopLeftTopRightBottomLeftBottomRight({0.3f, 0}, {0.2f, 0}, {0.1f, 0}, {0, 0});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad->verts()[i].color.r, i);
    EXPECT_FLOAT_EQ(quad->verts()[i].texcoord.s, 0.1f * float(i));
  }
}

TEST(BBHQuad, QuadFromShaderTakesTheShaderSize) {
  auto shader = makeRef<RecordingShader>("textured", 0, nullptr, make_vec2(64, 32));
  auto quad = BBHQuad::quadFromShaderPosition(shader, make_vec3(10, 20, 0));
  EXPECT_EQ(quad->shader(), shader);
  EXPECT_EQ(quad->size().x, 64);
  EXPECT_EQ(quad->size().y, 32);
  quad->updateMesh();
  expectVec3(quad->verts()[0].position, {32, 16, 0});
}

// Made by name, as a theme script makes it.
TEST(BBHQuad, QuadWithSettingsTakesTheNamedShaderThePositionAndTheAlpha) {
  auto named = makeRef<RecordingShader>("named", 0, nullptr, make_vec2(64, 32));
  BBHShader::registerShaderForName(named, "quadTestShader"_ns);
  struct Case {
    const char* name;
    Ref<NSDictionary> settings;
    Ref<BBHShader> shader;
    vec3_s position;
    float alpha;
  };
  // The short position array shows that missing coordinates become 0. An unknown shader name, an
  // empty dictionary and null settings must all still give a quad.
  const Case cases[] = {
      {"everything", NSDictionary::dictionaryWithEntries({{"shader", "quadTestShader"},
                                                          {"position", NSArray::arrayWithObjects({10, 20, 3})},
                                                          {"alpha", 0.5}}),
       named, {10, 20, 3}, 0.5f},
      {"short position", NSDictionary::dictionaryWithEntries({{"shader", "quadTestShader"},
                                                              {"position", NSArray::arrayWithObjects({7})}}),
       named, {7, 0, 0}, 0},
      {"unknown shader", NSDictionary::dictionaryWithEntries({{"shader", "noSuchShader"}, {"alpha", 1}}), nullptr,
       {0, 0, 0}, 1},
      {"nothing", NSDictionary::dictionary(), nullptr, {0, 0, 0}, 0},
      {"no settings", nullptr, nullptr, {0, 0, 0}, 0},
  };
  static CallSite<Ref<BBHQuad>(Ref<NSDictionary>)> quadWithSettings("quadWithSettings:");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent to the class object by selector, so registration and the passing of the dictionary are
    // tested along with the maker.
    const auto quad = quadWithSettings(NSClassFromString("BBHQuad"), c.settings);
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->shader(), c.shader);
    expectVec3(quad->position(), c.position);
    EXPECT_EQ(quad->alpha(), c.alpha);
    EXPECT_EQ(quad->size().x, c.shader ? 64 : 1);
    EXPECT_EQ(quad->size().y, c.shader ? 32 : 1);
  }
  // The table outlives the test, so the shader must not stay registered for later ones.
  BBHShader::clearNamedShaders();
}

TEST(BBHQuad, ScriptsReachItsMakersAndCornerSettersByName) {
  Class* cls = NSClassFromString("BBHQuad");
  ASSERT_TRUE(cls);
  for (const char* maker : {"quadWithSize:position:", "quadFromShader:position:", "quadWithSettings:"}) {
    EXPECT_TRUE(cls->classMethod(Selector(maker))) << maker;
  }
  const auto quad = BBHQuad::quadWithSizePosition(make_vec2(2, 2), make_vec3(0, 0, 0));
  for (const char* selector :
       {"setVerticesTopLeft:topRight:bottomLeft:bottomRight:", "setTexCoordsTopLeft:topRight:bottomLeft:bottomRight:",
        "setColorsTopLeft:topRight:bottomeLeft:bottomRight:", "setColor:", "updateMesh", "useExplicitVerts"}) {
    EXPECT_TRUE(quad->respondsToSelector(Selector(selector))) << selector;
  }
  static CallSite<void(vec3_s, vec3_s, vec3_s, vec3_s)> setVertices("setVerticesTopLeft:topRight:bottomLeft:bottomRight:");
  // The corners form no rectangle, so values computed from the 2 by 2 size could not pass for
  // them.
  setVertices(quad.get(), {-3, -3, 0}, {2, -2, 0}, {-1, 1, 0}, {4, 4, 0});
  EXPECT_TRUE(quad->useExplicitVerts());
  expectVec3(quad->verts()[3].position, {-3, -3, 0});
  expectVec3(quad->verts()[0].position, {4, 4, 0});
}

TEST(BBHQuad, CopyIsAQuad) {
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(2, 2), make_vec3(0, 0, 0));
  // A copy made as a plain BBHMesh would fail this cast; makeEmpty supplies the quad type.
  EXPECT_TRUE(castRef<BBHQuad>(quad->copy()));
}

}  // namespace
