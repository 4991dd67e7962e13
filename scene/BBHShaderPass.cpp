/*
 * Makes drawing passes from settings and applies their GL state. createWithSettings turns each
 * texture entry into a resolved dictionary, gets its texture through the cache in BBHShader, then
 * reads deforms and bindings. For each drawing the shader calls enabled(), which evaluates the
 * bindings, then bind(), which chooses the animation frame and sets blending, texture, texture
 * matrix and bindings, and after the draw unbind(). Frame choice and scrolling take their time
 * from the current renderer or its current mesh.
 */
#include "scene/BBHShaderPass.h"

#include <cmath>
#include <string_view>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHMesh.h"
#include "scene/BBHRenderer.h"
#include "scene/BBHResourceLocator.h"
#include "scene/BBHShader.h"
#include "scene/ShaderSettings.h"

const char* const kBBHShaderAdditiveBlendMode = "AdditiveBlend";
const char* const kBBHShaderFilterBlendMode = "FilterBlend";
const char* const kBBHShaderAlphaBlendMode = "AlphaBlend";
const char* const kBBHShaderSourcePlusOneMinusSourceAlphaBlend = "SourcePlusOneMinusSourceAlphaBlend";
const char* const kBBHShaderNoBlendMode = "NoBlend";

namespace {

struct BlendMode {
  // The address of the name, because the value of a const pointer variable cannot be read in a
  // constant expression while its address can.
  const char* const* name;
  GLenum source;
  GLenum dest;
};

constexpr BlendMode kBlendModes[] = {
    {&kBBHShaderAdditiveBlendMode, GL_SRC_ALPHA, GL_ONE},
    {&kBBHShaderFilterBlendMode, GL_ZERO, GL_SRC_COLOR},
    {&kBBHShaderAlphaBlendMode, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {&kBBHShaderSourcePlusOneMinusSourceAlphaBlend, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    {&kBBHShaderNoBlendMode, GL_ONE, GL_ZERO},
};

Ref<NSString> resolvedPath(const id& object, const id& name) {
  const auto resource = castRef<NSString>(name);
  Ref<NSString> path = resource ? BBHResourceLocator::shared().pathForResource(resource) : nullptr;
  if (!path) NSLog("can't find resource: %@", object);
  return path;
}

// The cached texture of the info, made on a miss; nil when it cannot be made.
Ref<BBHTexture> cachedTexture(const Ref<NSDictionary>& info) {
  const Ref<NSMutableDictionary>& cache = BBHShader::textureCache();
  // The key is the text of the info, so passes with the same path, region and filters share one
  // texture, while a different filter makes another.
  const auto key = NSString::stringWithUTF8String(info->description());
  if (auto texture = castRef<BBHTexture>(cache->objectForKey(key))) return texture;
  auto texture = BBHTexture::textureWithSettings(info);
  if (texture) cache->setObjectForKey(texture, key);
  return texture;
}

}  // namespace

// ---- making ----

BBHShaderPass::BBHShaderPass(Ref<BBHTexture> texture) : texture_(std::move(texture)) {
  if (texture_) textures_.push_back(texture_);
}

Ref<BBHShaderPass> BBHShaderPass::simplePassWithTexture(Ref<BBHTexture> texture) {
  return makeRef<BBHShaderPass>(std::move(texture));
}

Ref<BBHShaderPass> BBHShaderPass::createWithSettings(const Ref<NSDictionary>& settings) {
  if (!settings) return nullptr;
  auto pass = makeRef<BBHShaderPass>();
  // Called even without a blend entry: nil sets GL_ONE, GL_ZERO, so a pass from settings replaces
  // pixels by default, whereas a simple pass keeps the alpha blending of its fields.
  pass->setBlendNamed(settings->objectForKey("blend"));
  if (const auto frequency = settingsNumber(settings.get(), "animationFrequency")) {
    pass->animationFrequency_ = frequency->doubleValue();
  }
  if (const auto mode = settingsNumber(settings.get(), "animationLoopingMode"))
    pass->animationLoopingMode_ = mode->intValue();
  if (const auto clock = settingsNumber(settings.get(), "animationClock")) pass->animationClock_ = clock->intValue();

  forEachSettingsEntry(settings->objectForKey("texture"), [&](const id& object) {
    const auto info = textureInfoFromObject(object);
    if (!info) return;
    // A texture that fails is left out, which gives the animation fewer frames but the same cycle
    // length.
    if (auto texture = cachedTexture(info)) pass->textures_.push_back(std::move(texture));
  });
  if (pass->textures_.empty()) {
    NSLog("WARNING: shader pass setup without a texture: %@", settings);
    return nullptr;
  }
  pass->texture_ = pass->textures_.front();

  forEachSettingsEntry(settings->objectForKey("deforms"), [&](const id& entry) {
    pass->deformationFunctions_.push_back(BBHDeformFunc::textureDeformWithSettings(castRef<NSDictionary>(entry).get()));
  });
  forEachSettingsEntry(settings->objectForKey("bindings"), [&](const id& entry) {
    pass->propertyBindings_.push_back(BBHPropertyBinding::bindingWithSettings(castRef<NSDictionary>(entry).get()));
  });
  return pass;
}

void BBHShaderPass::setBlendNamed(const id& name) {
  if (!name) {
    sourceBlend_ = GL_ONE;
    destBlend_ = GL_ZERO;
    return;
  }
  const auto text = castRef<NSString>(name);
  // A value that is not a string, or a name not in the table, keeps the blend already set, which
  // is alpha blending for a new pass.
  if (!text) return;
  for (const BlendMode& mode : kBlendModes) {
    if (text->caseInsensitiveCompare(NSString::stringWithUTF8String(*mode.name).get()) == NSOrderedSame) {
      sourceBlend_ = mode.source;
      destBlend_ = mode.dest;
      return;
    }
  }
}

// ---- settings ----

Ref<NSDictionary> BBHShaderPass::textureInfoFromObject(const id& object) {
  if (castRef<NSString>(object)) {
    const auto path = resolvedPath(object, object);
    return path ? NSDictionary::dictionaryWithEntries({{"filepath", path}}) : nullptr;
  }
  const auto settings = castRef<NSDictionary>(object);
  if (!settings) return nullptr;
  const auto path = resolvedPath(object, settings->objectForKey("filepath"));
  if (!path) return nullptr;
  auto info = NSMutableDictionary::dictionary();
  info->setObjectForKey(path, "filepath");
  // Only these entries are copied, so other settings in the dictionary neither reach the texture
  // nor split the cache key.
  for (std::string_view key : {"region", "mag_filter", "min_filter"}) {
    if (id value = settings->objectForKey(key)) info->setObjectForKey(value, key);
  }
  return info;
}

// ---- drawing ----

bool BBHShaderPass::enabled() {
  bool enabled = true;
  for (const auto& binding : propertyBindings_) {
    binding->evaluate();
    if (!binding->enabled()) enabled = false;
  }
  return enabled;
}

int64_t BBHShaderPass::frameIndex() const {
  const BBHRenderer* renderer = BBHRenderer::currentRenderer();
  // Without a renderer, or without a current mesh for the mesh clock, the time stays 0 and the
  // first frame shows.
  double t = 0;
  if (animationClock_ == kRendererClock && renderer) t = renderer->frameTime();
  if (animationClock_ == kMeshClock && renderer && renderer->currentMesh()) t = renderer->currentMesh()->frameTime();
  // animationFrequency_ is the length of the whole cycle in the clock's time units, not a rate.
  // bind() calls this only when it is positive, which keeps the divisions below valid.
  const double frequency = animationFrequency_, frames = double(textures_.size());
  switch (animationLoopingMode_) {
    case kLoopingAnimation:
      // With 4 frames and a frequency of 2, t = 2.5 wraps to 0.5, a quarter of the cycle, which
      // gives frame 1.
      return static_cast<int64_t>(std::trunc(std::fmod(t, frequency) / frequency * frames));
    case kNonLoopingAnimation: {
      const double step = t / (frequency / frames);
      // For the same numbers a frame lasts 0.5: t = 1.2 gives step 2.4 and frame 2, while t = 5
      // gives step 10 and holds the last frame, 3.
      return step > frames - 1 ? static_cast<int64_t>(frames - 1) : static_cast<int64_t>(std::trunc(step));
    }
    default:
      return 0;
  }
}

void BBHShaderPass::bind() {
  if (animationFrequency_ > 0) {
    const int64_t index = frameIndex();
    if (index < 0 || size_t(index) >= textures_.size()) {
      NSLog("ERROR: textureIndex >= textures.count");
      return;
    }
    texture_ = textures_[size_t(index)];
  }
  // Replacing pixels needs no blending, which a software renderer would still pay for.
  if (sourceBlend_ == GL_ONE && destBlend_ == GL_ZERO) {
    glDisable(GL_BLEND);
  } else {
    glBlendFunc(sourceBlend_, destBlend_);
    glEnable(GL_BLEND);
  }

  glMatrixMode(GL_TEXTURE);
  // unbind() leaves the texture matrix alone, so an earlier pass's scroll is cleared here.
  glLoadIdentity();
  if (texture_) texture_->bind();
  glMatrixMode(GL_TEXTURE);
  const BBHRenderer* renderer = BBHRenderer::currentRenderer();
  const Ref<BBHMesh> mesh = renderer ? renderer->currentMesh() : nullptr;
  for (const auto& deform : deformationFunctions_) {
    if (deform->function != BBHDeformFunc::kTextureScroll) continue;
    const double s = (mesh ? mesh->frameTime() : 0.0) * double(deform->params[4]);
    const double u = double(deform->params[0]) * s, v = double(deform->params[1]) * s;
    // Only the fraction is kept, with its sign: at mesh time 10, params[4] = 0.5 and params[0] =
    // 0.3 give u = 1.5 and a shift of 0.5. On a repeating texture a whole step changes nothing,
    // and small offsets keep float precision.
    glTranslatef(float(u - std::trunc(u)), float(v - std::trunc(v)), 0);
  }

  // From here to the draw, matrix calls must not land on the texture matrix.
  glMatrixMode(GL_MODELVIEW);
  for (const auto& binding : propertyBindings_) binding->bind();
}

void BBHShaderPass::unbind() {
  for (const auto& binding : propertyBindings_) binding->unbind();
  // Blending is left off whichever way bind() set it, so drawing after this pass starts without
  // it.
  glDisable(GL_BLEND);
}

std::string BBHShaderPass::description() const {
  return "<BBHShaderPass: texture = " + (texture_ ? texture_->description() : std::string("(null)")) + " >";
}

BOPBOP_REGISTER(BBHShaderPass) {
  using T = BBHShaderPass;
  cls.classMethod<&T::simplePassWithTexture>("simplePassWithTexture:");
  cls.classMethod<&T::textureInfoFromObject>("textureInfoFromObject:");
  cls.property<&T::sourceBlend, &T::setSourceBlend>("sourceBlend");
  cls.property<&T::destBlend, &T::setDestBlend>("destBlend");
  cls.property<&T::animationLoopingMode>("animationLoopingMode");
  cls.property<&T::texture>("texture");
}
