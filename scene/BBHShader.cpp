/*
 * Builds shaders from settings or a single texture, keeps them in shared class state and draws
 * meshes with them. setupWithSettings fills in the passes and deforms, then registers the shader
 * if it has a name; registration also asks the game view to prerender it and, when flagged, adds
 * it to the resident set. The same class state holds the texture cache that passes fill while they
 * are made. renderMesh runs the deforms once, then the enabled passes in order, then the mesh's
 * children.
 */
#include "scene/BBHShader.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHMesh.h"
#include "scene/BBHPropertyBinding.h"
#include "scene/ShaderSettings.h"

namespace {

// One instance serves the whole process. Each store starts nil and is made on first use, so
// readers other than textureCache() must check for nil.
struct ClassState {
  Ref<NSMutableDictionary> namedShaders;
  Ref<NSMutableSet> residentSet;
  Ref<NSMutableDictionary> textureCache;
};

ClassState& classState() {
  static ClassState state;
  return state;
}

// The game view preloads every registered shader; it lives above the scene and is found by name,
// and before it exists there is nothing to preload.
void prerender(const Ref<BBHShader>& shader) {
  static CallSite<void(Ref<BBHShader>)> prerenderShader("prerenderShader:");
  NSObject* gameView = NSClassFromString("BBHGameView");
  if (gameView && gameView->respondsToSelector(prerenderShader.selector())) prerenderShader(gameView, shader);
}

}  // namespace

// ---- making ----

BBHShader::BBHShader(Ref<BBHTexture> texture) {
  passes_.push_back(BBHShaderPass::simplePassWithTexture(std::move(texture)));
}

// Nil settings give a shader with no passes, not nil.
Ref<BBHShader> BBHShader::shaderWithSettings(const Ref<NSDictionary>& settings) {
  auto shader = makeRef<BBHShader>();
  if (settings) shader->setupWithSettings(*settings);
  return shader;
}

void BBHShader::setupWithSettings(const NSDictionary& settings) {
  forEachSettingsEntry(settings.objectForKey("passes"), [this](const id& entry) {
    // A pass without a usable texture comes back nil and is left out, so passes_ may be shorter
    // than the settings list, or empty; firstPass() and size() allow for that.
    if (auto pass = BBHShaderPass::createWithSettings(castRef<NSDictionary>(entry))) passes_.push_back(std::move(pass));
  });
  forEachSettingsEntry(settings.objectForKey("deforms"), [this](const id& entry) {
    deformationFunctions_.push_back(BBHDeformFunc::vertexDeformWithSettings(castRef<NSDictionary>(entry).get()));
  });
  if (const auto order = settingsNumber(&settings, "sortOrder")) sortOrder_ = order->intValue();
  if (const auto resident = settingsNumber(&settings, "shouldRemainResident"))
    shouldRemainResident_ = resident->boolValue();
  // Registration comes last because it reads shouldRemainResident_ and hands the finished shader
  // to the game view.
  if (const auto name = castRef<NSString>(settings.objectForKey("name")))
    registerShaderForName(Ref<BBHShader>(this), name);
}

Ref<BBHShader> BBHShader::simpleShaderWithTexture(Ref<BBHTexture> texture) {
  return makeRef<BBHShader>(std::move(texture));
}

Ref<BBHShader> BBHShader::simpleShaderWithImage(const Ref<UIImage>& image) {
  return simpleShaderWithTexture(BBHTexture::textureFromImage(image));
}

Ref<BBHShader> BBHShader::simpleShaderWithContentsOfView(const id& view) {
  return simpleShaderWithTexture(BBHTexture::createWithContentsOfView(view));
}

Ref<BBHShader> BBHShader::shaderWithStringFont(const Ref<NSString>& string, const Ref<UIFont>& font) {
  auto shader = simpleShaderWithTexture(BBHTexture::textureFromStringFont(string, font));
  // front() is valid because the texture constructor pushes one pass, even for a nil texture. The
  // blend changes from the pass's default alpha blending to adding onto the destination, so
  // overlaps brighten.
  shader->passes_.front()->setSourceBlend(GL_SRC_ALPHA);
  shader->passes_.front()->setDestBlend(GL_ONE);
  return shader;
}

// ---- registry ----

void BBHShader::registerShaderForName(const Ref<BBHShader>& shader, const Ref<NSString>& name) {
  if (!name) return;
  auto& named = classState().namedShaders;
  if (!named) named = NSMutableDictionary::dictionary();
  // A replaced shader must not stay resident: nothing could ever take it out again.
  if (const auto earlier = castRef<BBHShader>(named->objectForKey(id(name))); earlier && earlier != shader) {
    removeShaderFromResidentSet(earlier);
  }
  if (!shader) {
    named->removeObjectForKey(id(name));
    return;
  }
  named->setObjectForKey(shader, id(name));
  prerender(shader);
  // The flag is read at registration; setting it later does not move the shader in or out of the
  // set.
  if (shader->shouldRemainResident()) addShaderToResidentSet(shader);
}

Ref<BBHShader> BBHShader::shaderNamed(const Ref<NSString>& name) {
  const auto& named = classState().namedShaders;
  return named && name ? castRef<BBHShader>(named->objectForKey(id(name))) : nullptr;
}

void BBHShader::clearNamedShaders() {
  // Moved out first: a shader let go here must not find the registry half emptied.
  auto named = std::move(classState().namedShaders);
  named = nullptr;
  clearResidentSet();
  // Passes hold their own references to their textures, so clearing the cache does not take a
  // texture from a shader that is still alive.
  clearTextureCache();
}

// ---- resident set ----

const Ref<NSMutableSet>& BBHShader::residentSet() { return classState().residentSet; }

void BBHShader::addShaderToResidentSet(const Ref<BBHShader>& shader) {
  auto& resident = classState().residentSet;
  if (!resident) resident = NSMutableSet::set();
  resident->addObject(shader);
}

void BBHShader::removeShaderFromResidentSet(const Ref<BBHShader>& shader) {
  if (const auto& resident = classState().residentSet) resident->removeObject(shader);
}

void BBHShader::clearResidentSet() {
  auto resident = std::move(classState().residentSet);
  resident = nullptr;
}

// ---- texture cache ----

const Ref<NSMutableDictionary>& BBHShader::textureCache() {
  auto& cache = classState().textureCache;
  if (!cache) cache = NSMutableDictionary::dictionary();
  return cache;
}

void BBHShader::clearTextureCache() {
  auto cache = std::move(classState().textureCache);
  cache = nullptr;
}

// ---- scripts ----

void BBHShader::exposeFunctionalityToLuaContext(const id& context) {
  if (!context) return;
  for (const char* blend : {kBBHShaderAdditiveBlendMode, kBBHShaderFilterBlendMode, kBBHShaderAlphaBlendMode,
                            kBBHShaderNoBlendMode, kBBHShaderSourcePlusOneMinusSourceAlphaBlend}) {
    // The global's name and value are the same text, for example AlphaBlend holds "AlphaBlend",
    // which setBlendNamed matches when it is given as a pass's blend.
    context->setValueForKey(NSString::stringWithUTF8String(blend), blend);
  }
  const std::pair<const char*, int32_t> numbers[] = {
      {"LoopingAnimation", BBHShaderPass::kLoopingAnimation},
      {"NonLoopingAnimation", BBHShaderPass::kNonLoopingAnimation},
      {"RendererClock", BBHShaderPass::kRendererClock},
      {"MeshClock", BBHShaderPass::kMeshClock},
      {"InverseTransform", BBHPropertyBinding::kInverseTransform},
      {"NoOpTransform", BBHPropertyBinding::kNoOpTransform},
  };
  for (const auto& [name, value] : numbers) context->setValueForKey(NSNumber::numberWithInt(value), name);
  context->setValueForKey(NSString::stringWithUTF8String(kBBHAlphaPropertyName), kBBHAlphaPropertyName);
}

// ---- drawing ----

void BBHShader::renderMesh(BBHMesh* mesh) {
  if (!mesh) return;
  mesh->applyTransform();
  // Deforms run once, before the passes, so each pass draws the same deformed vertices.
  mesh->applyDeformations(deformationFunctions_);
  mesh->bind();
  for (const auto& pass : passes_) {
    // enabled() also evaluates the pass's bindings, so it has to run before bind() in each
    // drawing.
    if (!pass->enabled()) continue;
    pass->bind();
    mesh->draw();
    pass->unbind();
  }
  mesh->unbind();
  // Children take the parent's shader and transform.
  for (size_t i = 0; i < mesh->children().size(); ++i) {
    // The list is read by index and the child held by a Ref, so the child stays alive while it
    // draws even if the list changes.
    const Ref<BBHMesh> child = mesh->children()[i];
    renderMesh(child.get());
  }
  // Undone only after the children, so that their transforms build on this one.
  mesh->unapplyTransform();
}

vec2_s BBHShader::size() const {
  const Ref<BBHShaderPass> pass = firstPass();
  // bind() sets an animated pass's texture to the current frame, so the size follows the frame
  // last bound. With no pass or no texture it is zero.
  return pass && pass->texture() ? pass->texture()->size() : vec2_s{0, 0};
}

std::string BBHShader::description() const {
  std::vector<id> passes(passes_.begin(), passes_.end());
  return "<BBHShader: passes = " + NSArray::arrayWithVector(std::move(passes))->description() + " >";
}

// The strings are the names the runtime finds these functions by. They may differ from the C++
// name, as shaderWithString:font: does, so a change here must be matched by the callers that use
// them. Properties given only a getter have no setter to write through.
BOPBOP_REGISTER(BBHShader) {
  using T = BBHShader;
  cls.scriptable();
  cls.classMethod<&T::shaderWithSettings>("shaderWithSettings:");
  cls.classMethod<&T::simpleShaderWithTexture>("simpleShaderWithTexture:");
  cls.classMethod<&T::simpleShaderWithImage>("simpleShaderWithImage:");
  cls.classMethod<&T::simpleShaderWithContentsOfView>("simpleShaderWithContentsOfView:");
  cls.classMethod<&T::shaderWithStringFont>("shaderWithString:font:");
  cls.classMethod<&T::registerShaderForName>("registerShader:forName:");
  cls.classMethod<&T::shaderNamed>("shaderNamed:");
  cls.classMethod<&T::clearNamedShaders>("clearNamedShaders");
  cls.classMethod<&T::addShaderToResidentSet>("addShaderToResidentSet:");
  cls.classMethod<&T::removeShaderFromResidentSet>("removeShaderFromResidentSet:");
  cls.classMethod<&T::clearResidentSet>("clearResidentSet");
  cls.classMethod<&T::clearTextureCache>("clearTextureCache");
  cls.classMethod<&T::exposeFunctionalityToLuaContext>("exposeFunctionalityToLuaContext:");
  cls.property<&T::sortOrder, &T::setSortOrder>("sortOrder");
  cls.property<&T::shouldRemainResident, &T::setShouldRemainResident>("shouldRemainResident");
  cls.property<&T::getWidth>("getWidth");
  cls.property<&T::getHeight>("getHeight");
  cls.property<&T::size>("size");
}
