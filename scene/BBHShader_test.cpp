/*
 * Builds shaders from settings dictionaries, puts them through the fixture's renderer and checks
 * the pixels, GL state, registry contents and log lines that result. The fixture tests write small
 * PNG files into a temporary folder and install a locator that finds them there by name. Some
 * tests then draw a frame and read it back, while others bind a mesh and a pass by hand to look at
 * one choice in isolation. The shared locator and the named shaders are global state, so tear-down
 * clears both. The script test at the end uses no fixture and clears the names itself.
 */
#include "scene/BBHShader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/ImageFile.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "scene/BBHQuad.h"
#include "scene/BBHResourceLocator.h"
#include "scene/testing/RendererFixture.h"

namespace {

namespace fs = std::filesystem;

using Pixel = std::array<uint8_t, 4>;
using Entries = std::initializer_list<std::pair<Literal, Literal>>;

Ref<NSDictionary> dict(Entries entries) { return NSDictionary::dictionaryWithEntries(entries); }

// Finds resources by file name in one folder.
class FolderLocator : public BBHResourceLocator {
 public:
  // The object installs itself as the shared locator, so it has to stay alive while textures are
  // being resolved; the destructor empties the slot again before the object is gone.
  explicit FolderLocator(fs::path folder) : folder_(std::move(folder)) { BBHResourceLocator::setShared(this); }
  ~FolderLocator() override { BBHResourceLocator::setShared(nullptr); }
  // Gives nil for a file that doesn't exist, which is how the tests with missing textures reach
  // the "can't find resource" path.
  Ref<NSString> pathForResource(const Ref<NSString>& name) override {
    const fs::path path = folder_ / name->utf8();
    return fs::exists(path) ? NSString::stringWithUTF8String(path.string()) : nullptr;
  }

 private:
  fs::path folder_;
};

class BBHShaderTest : public RendererFixture {
 protected:
  // The base set-up comes first because the renderer used at the end belongs to it. mkdtemp
  // overwrites the six X characters in place, so the pattern has to be a writable string, and dir_
  // is copied from it afterwards.
  void SetUp() override {
    RendererFixture::SetUp();
    std::string pattern = (fs::temp_directory_path() / "shader-test-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
    locator_ = std::make_unique<FolderLocator>(dir_);
    renderer->setClearColor(kBackground);
  }
  // Named shaders go first, while the renderer and its context still stand, so that none is found
  // by the next test. The folder is deleted last, once nothing looks up files in it.
  void TearDown() override {
    BBHShader::clearNamedShaders();
    locator_.reset();
    RendererFixture::TearDown();
    fs::remove_all(dir_);
  }

  // A 4 × 4 image of one colour (straight alpha) in the resource folder.
  void image(const std::string& name, Pixel color) {
    std::vector<uint8_t> rgba;
    // Sixteen pixels of four bytes make 64 bytes; the row stride of 16 passed below is four pixels
    // times four bytes.
    for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), color.begin(), color.end());
    const auto picture =
        UIImage::imageWithCGImage(CGImage::createWithRGBA(rgba.data(), 4, 4, 16, AlphaLayout::straight));
    ASSERT_TRUE(writeImageFile((dir_ / name).string(), UIImagePNGRepresentation(*picture)));
  }

  // One frame drawing a white quad over the middle of the screen with the shader.
  Pixel drawn(const Ref<BBHShader>& drawing) {
    // The quad is centred on its position, so it spans x from 110 to 210 and the pixel read at
    // (160, 240) lies well inside its edges.
    auto quad = BBHQuad::quadWithSizePosition(make_vec2(100, 100), make_vec3(160, 240, 0));
    // White leaves the texture's own colours unchanged, so what is read back depends on the texel,
    // the blend and the background alone.
    quad->setColor(make_color(255, 255, 255, 255));
    renderer->beginFrame();
    renderer->submitMeshShader(quad.get(), drawing.get());
    renderer->endFrame();
    const GLFrame frame = context->readPresentedFrame();
    const uint8_t* p = frame.pixel(160, 240);
    return {p[0], p[1], p[2], p[3]};
  }

  // "passes" is given here as a single dictionary; a list of dictionaries is accepted too, as the
  // test of unresolvable textures shows.
  Ref<BBHShader> shaderWithPass(Entries pass) { return BBHShader::shaderWithSettings(dict({{"passes", dict(pass)}})); }

  static constexpr rgba_s kBackground{100, 200, 250, 255};
  fs::path dir_;
  std::unique_ptr<FolderLocator> locator_;
};

// Expected values are clamped to 255 because an additive sum can pass the range of a byte, as the
// framebuffer clamps it too. The tolerance of 2 absorbs 8-bit rounding in the texture and in the
// blend.
void expectNear(const Pixel& actual, const std::array<float, 4>& expected) {
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(float(actual[i]), std::min(expected[i], 255.0f), 2.0f) << "channel " << i;
}

TEST_F(BBHShaderTest, PassesBlendTheirTextureByName) {
  image("half.png", {200, 100, 50, 128});
  // Drawn without blending, the pass leaves the texel itself, alpha included.
  const Pixel texel = drawn(shaderWithPass({{"texture", "half.png"}}));
  EXPECT_NEAR(texel[3], 128, 1);
  // The source values come from the unblended drawing and not from the colour given to image(), so
  // the formulas below hold whatever the image loading did to the colour channels.
  const float a = texel[3] / 255.0f;
  const std::array<float, 4> s{float(texel[0]), float(texel[1]), float(texel[2]), float(texel[3])};
  const std::array<float, 4> d{float(kBackground.r), float(kBackground.g), float(kBackground.b), float(kBackground.a)};

  struct Case {
    const char* blend;
    std::array<float, 4> expected;
  };
  std::vector<Case> cases;
  // The same formula is applied to all four channels, so the alpha left in the framebuffer is
  // checked as well.
  auto each = [&](auto f) {
    std::array<float, 4> out{};
    for (size_t i = 0; i < 4; ++i) out[i] = f(s[i], d[i]);
    return out;
  };
  // The lower-case spelling here and the upper-case one in the last case check that blend names
  // are matched without regard to case.
  cases.push_back({"additiveblend", each([&](float src, float dst) { return src * a + dst; })});
  cases.push_back({"FilterBlend", each([&](float src, float dst) { return dst * src / 255; })});
  // For the alpha channel, with a source of 128 and a background of 255, a is about 0.502 and the
  // result is 128 × 0.502 + 255 × 0.498, about 191. The additive case gives about 319 there, which
  // clamps to 255.
  cases.push_back({"AlphaBlend", each([&](float src, float dst) { return src * a + dst * (1 - a); })});
  // An unknown blend name is expected to act like AlphaBlend, whereas a pass with no "blend" key
  // at all is drawn unblended, as the first drawing showed.
  cases.push_back({"Bogus", each([&](float src, float dst) { return src * a + dst * (1 - a); })});
  cases.push_back(
      {"SourcePlusOneMinusSourceAlphaBlend", each([&](float src, float dst) { return src + dst * (1 - a); })});
  cases.push_back({"NOBLEND", s});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blend);
    expectNear(drawn(shaderWithPass({{"texture", "half.png"}, {"blend", c.blend}})), c.expected);
  }
}

TEST_F(BBHShaderTest, BatchesDrawInTheSettingsSortOrder) {
  image("red.png", {255, 0, 0, 255});
  image("green.png", {0, 255, 0, 255});
  // Red is submitted first both times and green has order 1. With order 2 red is drawn after green
  // and covers it, against the submission order; with order 0 green ends on top.
  for (int redOrder : {2, 0}) {
    SCOPED_TRACE(redOrder);
    auto red =
        BBHShader::shaderWithSettings(dict({{"passes", dict({{"texture", "red.png"}})}, {"sortOrder", redOrder}}));
    auto green = BBHShader::shaderWithSettings(dict({{"passes", dict({{"texture", "green.png"}})}, {"sortOrder", 1}}));
    auto a = BBHMesh::quad(), b = BBHMesh::quad();
    renderer->beginFrame();
    renderer->submitMeshShader(a.get(), red.get());
    renderer->submitMeshShader(b.get(), green.get());
    renderer->endFrame();
    const GLFrame frame = context->readPresentedFrame();
    const uint8_t* p = frame.pixel(10, 10);
    EXPECT_EQ(p[0], redOrder > 1 ? 255 : 0);
    EXPECT_EQ(p[1], redOrder > 1 ? 0 : 255);
  }
}

TEST_F(BBHShaderTest, MeshesAreDeformedAndTheirChildrenDrawnInsideTheirTransform) {
  image("white.png", {255, 255, 255, 255});
  auto shader = BBHShader::shaderWithSettings(dict(
      {{"passes", dict({{"texture", "white.png"}, {"blend", "NoBlend"}})},
       {"deforms", NSArray::arrayWithObject(dict(
                       {{"type", "move"}, {"waveForm", "sin"}, {"amplitude", 10}, {"frequency", 1}, {"x", 1}}))}}));
  // At clock 0.25 the wave gives 10 × sin(2π × 0.25) = 10, so the parent moves from 40..60 to
  // 50..70. The child's x of 100 counts from the parent's undeformed position of 50, and its own
  // wave at clock 0 adds nothing, so it covers 140..160.
  auto parent = BBHQuad::quadWithSizePosition(make_vec2(20, 20), make_vec3(50, 50, 0));
  auto child = BBHQuad::quadWithSizePosition(make_vec2(20, 20), make_vec3(100, 0, 0));
  parent->addChild(child);
  parent->setFrameTime(0.25);  // moved 10 right; the child follows the renderer's clock, 0
  renderer->beginFrame();
  renderer->setFrameTime(0);
  renderer->submitMeshShader(parent.get(), shader.get());
  renderer->endFrame();
  const GLFrame frame = context->readPresentedFrame();
  struct Case {
    int32_t x;
    bool drawn;
  };
  // Each quad is probed just outside and just inside both edges. Had the child inherited the
  // parent's shift it would cover 150..170, and the probes at 145 and 165 would fail.
  const Case cases[] = {{45, false},  {55, true},  {65, true},  {75, false},
                        {135, false}, {145, true}, {155, true}, {165, false}};
  // The background's red is 100, so a red of 255 means that the white quad was drawn there.
  for (const Case& c : cases) EXPECT_EQ(frame.pixel(c.x, 50)[0] == 255, c.drawn) << c.x;
}

TEST_F(BBHShaderTest, AnimatedPassesPickTheFrameOfTheirClock) {
  const char* names[] = {"0.png", "1.png", "2.png", "3.png"};
  for (const char* name : names) image(name, {uint8_t(name[0] * 3), 0, 0, 255});
  const auto frames = NSArray::arrayWithObjects({names[0], names[1], names[2], names[3]});
  struct Case {
    int32_t mode, clock;
    double time;
    size_t frame;
  };
  // At 2 frames per second the index is the whole part of time × 2. Mode 0 wraps round the four
  // frames: 5.2 gives 10, and 10 mod 4 is 2. Mode 1 stops at the last: 40 gives 80, held at 3. An
  // unknown mode, 7, stays on frame 0 where both others would give 3.
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 0, 0.49, 0}, {0, 0, 0.5, 1}, {0, 0, 1.5, 3}, {0, 0, 1.99, 3}, {0, 0, 2, 0},   {0, 0, 5.2, 2},
      {1, 0, 0, 0}, {1, 0, 1.49, 2}, {1, 0, 1.5, 3}, {1, 0, 40, 3},  {1, 1, 1.6, 3},  {0, 1, 0.6, 1}, {7, 0, 1.6, 0},
  };
  auto mesh = BBHMesh::quad();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " clock " << c.clock << " at " << c.time);
    auto shader = shaderWithPass({{"texture", frames},
                                  {"animationFrequency", 2},
                                  {"animationLoopingMode", c.mode},
                                  {"animationClock", c.clock}});
    const Ref<BBHShaderPass> pass = shader->firstPass();
    ASSERT_TRUE(pass);
    ASSERT_EQ(pass->textures().size(), 4u);
    renderer->beginFrame();
    // The other clock reads a time that would pick another frame.
    renderer->setFrameTime(c.clock == 0 ? c.time : 1.0);
    mesh->setFrameTime(c.clock == 1 ? c.time : 1.0);
    // The mesh is bound before the pass because the pass takes no mesh argument, yet with clock 1
    // it must read the time of the mesh being drawn.
    mesh->bind();
    pass->bind();
    EXPECT_EQ(pass->texture(), pass->textures()[c.frame]);
    pass->unbind();
    mesh->unbind();
    renderer->endFrame();
  }
}

TEST_F(BBHShaderTest, FrameOutsideTheListIsLoggedAndBindsNothing) {
  image("a.png", {255, 0, 0, 255});
  image("b.png", {0, 255, 0, 255});
  auto shader = shaderWithPass({{"texture", NSArray::arrayWithObjects({"a.png", "b.png"})}, {"animationFrequency", 1}});
  const Ref<BBHShaderPass> pass = shader->firstPass();
  // The capture has to be in place before bind(), which is the call that logs.
  NSLogCapture log;
  renderer->beginFrame();
  renderer->setFrameTime(-0.75);  // a negative remainder
  pass->bind();
  EXPECT_TRUE(log.contains("ERROR: textureIndex >= textures.count"));
  // texture() still answers the first texture after the failed choice, so a caller can't tell from
  // it that the index was out of range.
  EXPECT_EQ(pass->texture(), pass->textures()[0]);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  pass->unbind();
  renderer->endFrame();
}

TEST_F(BBHShaderTest, ScrollingShiftsTheTextureByTheFractionOfTheMeshClock) {
  image("stripe.png", {255, 255, 255, 255});
  auto shader = shaderWithPass(
      {{"texture", "stripe.png"},
       {"deforms",
        NSArray::arrayWithObject(dict({{"type", "scrollTexture"}, {"x", 0.5}, {"y", -0.75}, {"speed", 2}}))}});
  const Ref<BBHShaderPass> pass = shader->firstPass();
  struct Case {
    double clock;
    float u, v;
  };
  // The shift is x or y × speed × clock with the whole part dropped and the sign kept. At clock
  // 1.25, u is 0.5 × 2 × 1.25 = 1.25, leaving 0.25, and v is -0.75 × 2 × 1.25 = -1.875, leaving
  // -0.875.
  const Case cases[] = {{0, 0, 0}, {0.25, 0.25, -0.375}, {0.5, 0.5, -0.75}, {1.0, 0, -0.5}, {1.25, 0.25, -0.875}};
  auto mesh = BBHMesh::quad();
  renderer->beginFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    mesh->setFrameTime(c.clock);
    mesh->bind();
    pass->bind();
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // OpenGL returns matrices column by column, so elements 12 and 13 are the x and y translation.
    EXPECT_NEAR(m[12], c.u, 1e-6);
    EXPECT_NEAR(m[13], c.v, 1e-6);
    pass->unbind();
    mesh->unbind();
  }
  renderer->endFrame();
  // The texture matrix is context state that lasts until it is replaced, so it is set back to
  // identity, and the matrix mode to model-view, for whatever draws next.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(BBHShaderTest, BoundAttributeSwitchesItsPassOff) {
  image("glow.png", {255, 255, 255, 255});
  // Transform 1 turns the attribute into 1 minus its value, and a pass whose bound value comes to
  // 0 is not drawn.
  const auto binding =
      dict({{"property", "AlphaProperty"}, {"input", "havocModePercentage"}, {"transformFunction", 1}});
  auto shader = shaderWithPass({{"texture", "glow.png"}, {"bindings", binding}});
  struct Case {
    id value;
    bool drawn;
  };
  // An attribute of 1 gives 0 and switches the pass off, leaving the background's red of 100; 0.5
  // and 0 give 0.5 and 1 and keep it on. With no attribute the pass is drawn as if it had no
  // binding.
  const Case cases[] = {{NSNumber::numberWithFloat(1), false},
                        {NSNumber::numberWithFloat(0.5f), true},
                        {NSNumber::numberWithFloat(0), true},
                        {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value->description() : "absent");
    renderer->setAttributeForKey(c.value, "havocModePercentage");
    const Pixel pixel = drawn(shader);
    EXPECT_EQ(pixel[0] == 255, c.drawn);
  }
}

TEST_F(BBHShaderTest, BindingsTransformTheRendererAttribute) {
  struct Case {
    int32_t transform;
    float attribute, value;
    bool enabled;
  };
  // Transform 0 passes the attribute through and 1 inverts it, and in both a result of 0 disables
  // the binding. The unknown transform 5 also ends with value 0 but stays enabled, so an
  // unrecognised number doesn't hide a pass.
  const Case cases[] = {
      {0, 0.25f, 0.25f, true}, {0, 0, 0, false}, {1, 0.25f, 0.75f, true}, {1, 1, 0, false}, {5, 0, 0, true}};
  renderer->beginFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.transform << " of " << c.attribute);
    renderer->setAttributeForKey(NSNumber::numberWithFloat(c.attribute), "level");
    // A new binding is made for each case, so no value or enabled flag carries over from the case
    // before. The results can be compared exactly because 0.25 and 0.75 have exact float forms.
    BBHPropertyBinding binding("Other"_ns, "level"_ns, c.transform);
    binding.evaluate();
    EXPECT_EQ(binding.value(), c.value);
    EXPECT_EQ(binding.enabled(), c.enabled);
  }
  renderer->endFrame();
}

TEST_F(BBHShaderTest, NamedShadersAreFoundUntilCleared) {
  image("ring.png", {255, 255, 255, 255});
  EXPECT_FALSE(BBHShader::shaderNamed("unknown"_ns));
  EXPECT_FALSE(BBHShader::residentSet());

  // The "name" key alone registers the shader while it is being made. The resident set, nil until
  // now, comes into being with the first shader that asks to remain resident.
  auto first = BBHShader::shaderWithSettings(
      dict({{"name", "ring"}, {"passes", dict({{"texture", "ring.png"}})}, {"shouldRemainResident", true}}));
  auto unnamed = BBHShader::shaderWithSettings(dict({{"passes", dict({{"texture", "ring.png"}})}}));
  EXPECT_EQ(BBHShader::shaderNamed("ring"_ns), first);
  ASSERT_TRUE(BBHShader::residentSet());
  EXPECT_TRUE(BBHShader::residentSet()->containsObject(first));
  EXPECT_FALSE(BBHShader::residentSet()->containsObject(unnamed));
  // Both passes share the texture of the same settings.
  EXPECT_EQ(first->firstPass()->texture(), unnamed->firstPass()->texture());
  EXPECT_EQ(first->size().x, 4);

  // A replaced shader leaves the resident set with its name.
  auto second = BBHShader::shaderWithSettings(dict({{"name", "ring"}, {"passes", dict({{"texture", "ring.png"}})}}));
  EXPECT_EQ(BBHShader::shaderNamed("ring"_ns), second);
  EXPECT_FALSE(BBHShader::residentSet()->containsObject(first));

  // The flag is set after the shader was registered, so it is registered again under the same
  // name, and membership is checked after both steps.
  second->setShouldRemainResident(true);
  BBHShader::registerShaderForName(second, "ring"_ns);
  EXPECT_TRUE(BBHShader::residentSet()->containsObject(second));
  // Registering nil removes the name and takes its shader out of the resident set; the set itself
  // still exists, though empty.
  BBHShader::registerShaderForName(nullptr, "ring"_ns);
  EXPECT_FALSE(BBHShader::shaderNamed("ring"_ns));
  EXPECT_FALSE(BBHShader::residentSet()->containsObject(second));

  BBHShader::registerShaderForName(first, "again"_ns);
  const Ref<NSMutableDictionary> cache = BBHShader::textureCache();
  // All three shaders were made from the same texture settings, so the cache holds one entry for
  // them.
  EXPECT_EQ(cache->count(), 1u);
  BBHShader::clearNamedShaders();
  EXPECT_FALSE(BBHShader::shaderNamed("again"_ns));
  // Clearing brings the set back to nil, not merely to empty, and empties the texture cache even
  // though the local shaders are still alive.
  EXPECT_FALSE(BBHShader::residentSet());
  EXPECT_EQ(BBHShader::textureCache()->count(), 0u);
}

TEST_F(BBHShaderTest, ReleasedRendererTakesTheNamedShadersWithIt) {
  image("ring.png", {255, 255, 255, 255});
  BBHShader::shaderWithSettings(dict({{"name", "ring"}, {"passes", dict({{"texture", "ring.png"}})}}));
  // The test kept no reference to the shader made above, so the lookup below depends on the
  // registry alone. Dropping the fixture's renderer must empty it without a call to
  // clearNamedShaders().
  renderer = nullptr;
  EXPECT_FALSE(BBHShader::shaderNamed("ring"_ns));
}

TEST_F(BBHShaderTest, UnresolvableTexturesAreLoggedAndTheirPassesDropped) {
  image("ok.png", {255, 255, 255, 255});
  NSLogCapture log;
  // The first two passes lose their single texture and the fourth never names one, so all three
  // are dropped. The third loses one of two list entries and survives with "ok.png", which leaves
  // one pass with one texture.
  auto shader = BBHShader::shaderWithSettings(
      dict({{"passes", NSArray::arrayWithObjects(
                           {dict({{"texture", "missing.png"}}), dict({{"texture", dict({{"filepath", "gone.png"}})}}),
                            dict({{"texture", NSArray::arrayWithObjects({"missing.png", "ok.png"})}}),
                            dict({{"blend", "NoBlend"}})})}}));
  EXPECT_TRUE(log.contains("can't find resource: missing.png"));
  // For a texture given as a dictionary the message prints the whole dictionary, hence the brace
  // in place of a file name.
  EXPECT_TRUE(log.contains("can't find resource: {"));
  EXPECT_TRUE(log.contains("WARNING: shader pass setup without a texture: "));
  ASSERT_EQ(shader->passes().size(), 1u);
  EXPECT_EQ(shader->firstPass()->textures().size(), 1u);

  // A shader left without passes is still a valid object: its width is 0 and drawing with it
  // leaves the background untouched.
  auto empty = BBHShader::shaderWithSettings(dict({{"passes", dict({{"texture", "missing.png"}})}}));
  EXPECT_TRUE(empty->passes().empty());
  EXPECT_EQ(empty->getWidth(), 0);
  EXPECT_EQ(drawn(empty), (Pixel{kBackground.r, kBackground.g, kBackground.b, kBackground.a}));
}

TEST_F(BBHShaderTest, TextureInfoKeepsOnlyWhatTexturesRead) {
  image("atlas.png", {255, 255, 255, 255});
  const auto region = NSArray::arrayWithObjects({0, 0, 2, 2});
  // The file name is replaced by its resolved path and the texture keys are carried over, while
  // "blend", which belongs to the pass, is left out.
  const auto info = BBHShaderPass::textureInfoFromObject(
      dict({{"filepath", "atlas.png"}, {"region", region}, {"mag_filter", "nearest"}, {"blend", "NoBlend"}}));
  ASSERT_TRUE(info);
  EXPECT_EQ(castRef<NSString>(info->objectForKey("filepath"))->utf8(), (dir_ / "atlas.png").string());
  EXPECT_EQ(info->objectForKey("region"), region);
  EXPECT_TRUE(info->objectForKey("mag_filter"));
  EXPECT_FALSE(info->objectForKey("blend"));
  // An object of an unsupported type, here a number, yields nil.
  EXPECT_FALSE(BBHShaderPass::textureInfoFromObject(NSNumber::numberWithInt(3)));
}

// No renderer is set up here, which works because the shader made below has no passes and so loads
// no texture.
TEST(BBHShaderScripts, GlobalsAndClassOperationsAreReachableByName) {
  Class* shaderClass = NSClassFromString("BBHShader");
  ASSERT_TRUE(shaderClass);
  EXPECT_TRUE(shaderClass->isScriptable());

  auto context = NSMutableDictionary::dictionary();
  // The call goes through the selector name, as a script's would, so a missing or misspelt
  // registration fails here even if the C++ method exists.
  static CallSite<void(id)> expose("exposeFunctionalityToLuaContext:");
  expose(shaderClass, context);
  // Each of these globals holds its own name as a string, the form in which settings carry blends
  // and bound properties.
  for (const char* blend : {"AdditiveBlend", "FilterBlend", "AlphaBlend", "NoBlend",
                            "SourcePlusOneMinusSourceAlphaBlend", "AlphaProperty"}) {
    EXPECT_EQ(castRef<NSString>(context->objectForKey(blend))->utf8(), blend);
  }
  // These are the numbers the settings in the tests above use for looping mode, animation clock
  // and transform.
  const std::pair<const char*, int> numbers[] = {{"LoopingAnimation", 0}, {"NonLoopingAnimation", 1},
                                                 {"RendererClock", 0},    {"MeshClock", 1},
                                                 {"InverseTransform", 1}, {"NoOpTransform", 0}};
  for (const auto& [name, value] : numbers)
    EXPECT_EQ(castRef<NSNumber>(context->objectForKey(name))->intValue(), value) << name;

  static CallSite<id(id)> withSettings("shaderWithSettings:");
  static CallSite<id(Ref<NSString>)> named("shaderNamed:");
  const id made = withSettings(shaderClass, dict({{"name", "scripted"}, {"sortOrder", 3}}));
  EXPECT_EQ(named(shaderClass, "scripted"_ns), made);
  EXPECT_EQ(castRef<BBHShader>(made)->sortOrder(), 3);
  EXPECT_EQ(made->description(), "<BBHShader: passes = " + NSArray::array()->description() + " >");
  // No fixture tear-down runs for this test, so the name "scripted" has to be cleared here.
  BBHShader::clearNamedShaders();
}

}  // namespace
