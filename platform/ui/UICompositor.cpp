/*
 * Draws the visible windows with fixed-function OpenGL ES and presents the result. The display
 * pass calls compositeWindows, which walks each window's view tree through drawView, handing
 * transform and opacity down, and keeps textures per layer that are filled again when a version
 * changes. A game frame is either copied into such a texture or, when it is new and fills the
 * screen beneath the views, becomes the render target itself; drawnOver_ carries that choice
 * through the pass. The work needs the compositor's own context current, and the caller's context
 * is put back afterwards.
 */
#include "platform/ui/UICompositor.h"

#include <algorithm>

#include "platform/gl/GLFrameFile.h"
#include "platform/gl/GLFramebufferFunctions.h"
#include "platform/gl/GLLayer.h"
#include "platform/gl/GLTextureSize.h"
#include "platform/ui/CAEAGLLayer.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UIWindow.h"

namespace {

// The slot is a bare pointer and owns nothing; the destructor clears it through uninstall, so it
// does not outlive its compositor.
UICompositor*& sharedSlot() {
  static UICompositor* compositor = nullptr;
  return compositor;
}

// Makes a context current for a while and puts the previous one back.
class CurrentContextScope {
 public:
  explicit CurrentContextScope(GLContext* context) : previous_(GLContext::currentContext()) {
    // No switch is made when the wanted context is already current.
    ok_ = previous_ == context || GLContext::setCurrentContext(context);
  }
  ~CurrentContextScope() {
    // The previous context may be null, in which case none is current again afterwards.
    if (GLContext::currentContext() != previous_) GLContext::setCurrentContext(previous_);
  }
  bool ok() const { return ok_; }

 private:
  GLContext* previous_;
  bool ok_;
};

void loadTransform(const CGAffineTransform& m) {
  // OpenGL reads the matrix column by column, so each group of four is one column: x axis, y axis,
  // z axis, translation. With a = 2, b = 0 and tx = 5, the point (10, 0) lands at x = 2 × 10 + 5 =
  // 25.
  const GLfloat matrix[16] = {m.a, m.b, 0, 0, m.c, m.d, 0, 0, 0, 0, 1, 0, m.tx, m.ty, 0, 1};
  glLoadMatrixf(matrix);
}

}  // namespace

Ref<UICompositor> UICompositor::create(Ref<GLContext> context) {
  if (!context) return nullptr;
  auto compositor = makeRef<UICompositor>(std::move(context));
  // When the framebuffer is incomplete the new object is released here, and its destructor deletes
  // the GL names made so far.
  return compositor->makeFramebuffer() ? compositor : nullptr;
}

bool UICompositor::makeFramebuffer() {
  CurrentContextScope current(context_.get());
  if (!current.ok()) return false;
  const auto& fbo = glFramebufferFunctions();
  fbo.genFramebuffers(1, &framebuffer_);
  fbo.genFramebuffers(1, &readFramebuffer_);
  fbo.genRenderbuffers(1, &renderbuffer_);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
  fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer_);
  // This layer serves to give the storage its 320 × 480 size. The call below names just a target,
  // so the renderbuffer has to be bound before it.
  const auto screen = makeRef<GLLayer>(kScreenWidth, kScreenHeight);
  context_->renderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, screen.get());
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer_);
  const bool complete = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
  return complete;
}

UICompositor::~UICompositor() {
  // The display pass holds a callback with a bare this, so it has to be taken away before the
  // members go.
  if (sharedSlot() == this) uninstall();
  CurrentContextScope current(context_.get());
  if (!current.ok()) return;
  for (auto* table : {&contentsTextures_, &fadeTextures_}) {
    // An entry that never got a texture still has name 0, which glDeleteTextures ignores.
    for (auto& [layer, texture] : *table) glDeleteTextures(1, &texture.name);
  }
  const auto& fbo = glFramebufferFunctions();
  fbo.deleteFramebuffers(1, &framebuffer_);
  fbo.deleteFramebuffers(1, &readFramebuffer_);
  fbo.deleteRenderbuffers(1, &renderbuffer_);
}

UICompositor* UICompositor::shared() { return sharedSlot(); }

// Installing over another compositor simply takes its place. When the earlier one is uninstalled
// or destroyed later, it finds another pointer in the slot and leaves the new callback alone.
void UICompositor::install() {
  sharedSlot() = this;
  UIDisplayPass::shared().setCompositor([this](NSTimeInterval now) { return compositeWindows(now); });
  // Asks for a first pass, so the screen is drawn without waiting for a view to change.
  UIDisplayPass::shared().setNeedsPass();
}

void UICompositor::uninstall() {
  if (sharedSlot() != this) return;
  sharedSlot() = nullptr;
  UIDisplayPass::shared().setCompositor(nullptr);
}

bool UICompositor::writeScreenshot(const std::string& path) { return writeFramePNG(readFrame(), path); }

// The game view's layer when its frame is the whole bottom of the screen: the first thing shown
// in the back window, full-screen, opaque and not moved, with nothing under it.
const CAEAGLLayer* UICompositor::screenUnderlay(const std::vector<Ref<UIWindow>>& windows, NSTimeInterval now) {
  if (windows.empty()) return nullptr;
  const UIWindow& back = *windows.front();
  const CALayer& window = *back.layer();
  // Drawing in place skips the clear and whatever lies beneath the frame, so a window that paints
  // a background, is faded or is moved rules it out.
  if (window.presentationBackgroundColor(now).alpha > 0 || window.presentationOpacity(now) < 1 ||
      back.subviews().empty() || !window.presentationTransformToSuperlayer(now).isIdentity()) {
    return nullptr;
  }
  const auto* layer = dynamic_cast<const CAEAGLLayer*>(back.subviews().front()->layer().get());
  // The frame has to be exactly screen-sized because it becomes the render target under a 320 ×
  // 480 viewport, with no scaling.
  if (!layer || layer->frameRenderbuffer() == 0 || layer->isHidden() || layer->presentationOpacity(now) < 1 ||
      layer->frameWidth() != kScreenWidth || layer->frameHeight() != kScreenHeight) {
    return nullptr;
  }
  const CGRect screen = CGRectMake(0, 0, kScreenWidth, kScreenHeight);
  const CGAffineTransform toScreen = layer->presentationTransformToSuperlayer(now);
  const bool fills = toScreen.isIdentity() && layer->presentationBounds(now) == screen;
  return fills ? layer : nullptr;
}

bool UICompositor::compositeWindows(NSTimeInterval now) {
  CurrentContextScope current(context_.get());
  if (!current.ok()) return false;
  // A new layer can get the address of a freed one, and with it the old map entry. Dropping those
  // entries first keeps an old texture and version from passing for the new layer's.
  dropTexturesOfGoneLayers();
  const std::vector<Ref<UIWindow>> windows = UIWindow::visibleWindows();
  const auto& fbo = glFramebufferFunctions();
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);

  // A new full-screen game frame is drawn on where it lies: no clear and no full-screen quad,
  // which cost most of a pass on a software renderer. A copy is kept for passes without a new
  // frame, since the views are then drawn into the frame itself.
  const CAEAGLLayer* underlay = screenUnderlay(windows, now);
  // A frame is new when its version differs from the kept copy's: copy 7 and frame 8 draws over
  // the frame, copy 8 and frame 8 draws from the copy. A layer seen for the first time gets an
  // entry with version 0.
  drawnOver_ = underlay && underlay->frameVersion() != textureFor(contentsTextures_, underlay).version ? underlay
                                                                                                          : nullptr;
  GLuint target = renderbuffer_;
  if (drawnOver_) {
    // The copy comes before any view is drawn; taken later, it would hold the views too, and
    // passes without a new frame would show them twice.
    copyGameFrame(*drawnOver_, textureFor(contentsTextures_, drawnOver_));
    target = drawnOver_->frameRenderbuffer();
  }
  // The attachment is set on each pass because the target can change between the compositor's
  // renderbuffer and the game's. The bind below makes the present call show the same one.
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, target);
  fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, target);
  glViewport(0, 0, kScreenWidth, kScreenHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  if (!drawnOver_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, GLfloat(kScreenWidth), GLfloat(kScreenHeight), 0, -1, 1);  // points, y down
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_BLEND);
  // The source factor is one because colours arrive premultiplied: red at alpha 0.5 is (0.5, 0, 0,
  // 0.5) and is added to half of what lies below.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);

  bool animating = false;
  for (const Ref<UIWindow>& window : windows) {
    // The call stands left of the || so that it runs for each window; the other way round, one
    // animating window would keep the later ones from being drawn.
    animating = drawView(window.get(), CGAffineTransform::identity(), 1, now) || animating;
  }
  // A scissor left on would also limit the glClear of the next pass.
  glDisable(GL_SCISSOR_TEST);
  context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
  return animating;
}

// Paints background, contents and then subviews, so children lie over their parent. Transforms add
// up on the way down, as a child at x = 10 in a parent at x = 40 lands at 50, and opacities
// multiply, as 0.5 inside 0.5 draws at 0.25.
bool UICompositor::drawView(const UIView* view, const CGAffineTransform& parentToScreen, float parentOpacity,
                            NSTimeInterval now) {
  CALayer& layer = *view->layer();
  if (layer.isHidden()) return false;
  bool animating = false;
  // Gathered before the opacity test, since a view fading in from 0 shows nothing yet but still
  // needs further passes.
  for (const LayerAnimation& animation : layer.animations()) animating = animating || now < animation.end();
  const float opacity = parentOpacity * layer.presentationOpacity(now);
  if (opacity <= 0) return animating;  // nothing of the subtree shows
  const CGAffineTransform toScreen = layer.presentationTransformToSuperlayer(now).concat(parentToScreen);
  const CGRect bounds = layer.presentationBounds(now);
  loadTransform(toScreen);

  const CGColor background = layer.presentationBackgroundColor(now);
  if (background.alpha > 0) drawColor(bounds, background, opacity);
  // A game layer that has no frame yet goes on to the branch for ordinary contents.
  if (auto* gl = dynamic_cast<CAEAGLLayer*>(&layer); gl && gl->frameRenderbuffer() != 0) {
    // When the pass draws over this frame, its pixels are already in the target; the subviews are
    // still drawn below.
    if (gl != drawnOver_) drawGameFrame(bounds, *gl, opacity);
  } else if (layer.contents()) {
    const auto fade = layer.contentsFade(now);
    // In a cross-fade the earlier image is drawn first with the share that is left: at fraction
    // 0.25 and opacity 1 it gets 0.75 and the new one 0.25. It has a table of its own, so the two
    // images do not overwrite each other's texture on every pass, and its address serves as the
    // version.
    if (fade && fade->from) {
      drawImage(bounds, fade->from, textureFor(fadeTextures_, &layer), uint64_t(reinterpret_cast<uintptr_t>(fade->from.get())),
                opacity * (1 - fade->fraction));
    }
    drawImage(bounds, layer.contents(), textureFor(contentsTextures_, &layer), layer.contentsVersion(),
              fade ? opacity * fade->fraction : opacity);
  }

  // Clipping: a scissor box, exact while the view is not rotated.
  GLint previousScissor[4] = {};
  const bool clips = layer.masksToBounds();
  const bool wasScissoring = glIsEnabled(GL_SCISSOR_TEST);
  if (clips) {
    glGetIntegerv(GL_SCISSOR_BOX, previousScissor);
    const CGPoint a = toScreen.apply({bounds.minX(), bounds.minY()}), b = toScreen.apply({bounds.maxX(), bounds.maxY()});
    // Min and max put the corners in order when a transform mirrors the view; floor and ceil round
    // outwards, so partly covered pixels stay visible.
    GLint x0 = GLint(std::floor(std::min(a.x, b.x))), x1 = GLint(std::ceil(std::max(a.x, b.x)));
    // GL counts rows from the bottom, so y is turned over: points 100 to 150 become rows 330 to
    // 380.
    GLint y0 = GLint(std::floor(kScreenHeight - std::max(a.y, b.y))), y1 = GLint(std::ceil(kScreenHeight - std::min(a.y, b.y)));
    if (wasScissoring) {
      // Nested clips intersect: 0 to 100 outside and 50 to 200 inside leave 50 to 100.
      x0 = std::max(x0, previousScissor[0]), y0 = std::max(y0, previousScissor[1]);
      x1 = std::min(x1, previousScissor[0] + previousScissor[2]), y1 = std::min(y1, previousScissor[1] + previousScissor[3]);
    }
    glEnable(GL_SCISSOR_TEST);
    // Boxes that do not meet would give a negative size, which glScissor refuses with an error;
    // size 0 hides the whole subtree.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
  }
  for (const Ref<UIView>& subview : view->subviews()) {
    animating = drawView(subview.get(), toScreen, opacity, now) || animating;
  }
  if (clips) {
    // The enclosing box comes back once the children are drawn, or the next sibling would be
    // clipped by this view.
    glScissor(previousScissor[0], previousScissor[1], previousScissor[2], previousScissor[3]);
    if (!wasScissoring) glDisable(GL_SCISSOR_TEST);
  }
  return animating;
}

void UICompositor::drawColor(const CGRect& rect, const CGColor& color, float opacity) {
  const float alpha = color.alpha * opacity;
  glDisable(GL_TEXTURE_2D);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // The colour comes in straight and is premultiplied here: white of alpha 0.5 at opacity 0.5 is
  // sent as 0.25 in all four components.
  glColor4f(color.red * alpha, color.green * alpha, color.blue * alpha, alpha);
  const GLfloat positions[] = {rect.minX(), rect.minY(), rect.maxX(), rect.minY(),
                               rect.minX(), rect.maxY(), rect.maxX(), rect.maxY()};
  // GL keeps just the address of the array, so the array has to live until the draw call.
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Finds or makes the layer's entry and ties a new one to its layer through a weak reference, by
// which dropTexturesOfGoneLayers later finds it. The returned reference stays valid while other
// entries are added, as unordered_map does not move its elements.
UICompositor::Texture& UICompositor::textureFor(std::unordered_map<const CALayer*, Texture>& table, const CALayer* layer) {
  Texture& texture = table[layer];
  if (texture.layer.expired()) texture.layer = Weak<CALayer>(const_cast<CALayer*>(layer));
  return texture;
}

void UICompositor::drawImage(const CGRect& rect, const Ref<CGImage>& image, Texture& texture, uint64_t version,
                             float opacity) {
  if (texture.name == 0) glGenTextures(1, &texture.name);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  if (texture.version != version || texture.width != image->width() || texture.height != image->height()) {
    // The texture is a square with a power of two as its side: a 100 × 50 image goes into 128 ×
    // 128, and the quad then samples up to s = 100 / 128 and t = 50 / 128.
    const int32_t side = powerOfTwoAtLeast(std::max(image->width(), image->height()));
    // Storage is made anew when the side changes; otherwise the new pixels overwrite the corner
    // that is in use.
    if (side != texture.side) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      texture.side = side;
    }
    const std::vector<uint8_t> pixels = image->rgbaBytes(AlphaLayout::premultiplied);
    // Rows are width × 4 bytes long, so an alignment of 4 adds no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width(), image->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    texture.version = version;
    texture.width = image->width();
    texture.height = image->height();
    ++UIRenderCounters::shared().uploads;
  }
  drawTexturedQuad(rect, texture.name, GLfloat(texture.width) / GLfloat(texture.side),
                   GLfloat(texture.height) / GLfloat(texture.side), false, opacity);
}

void UICompositor::copyGameFrame(const CAEAGLLayer& layer, Texture& texture) {
  if (texture.name == 0) glGenTextures(1, &texture.name);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  const int32_t width = layer.frameWidth(), height = layer.frameHeight();
  const int32_t side = powerOfTwoAtLeast(std::max(width, height));
  if (side != texture.side) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Shown pixel for pixel: nearest sampling costs least on a software renderer.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.side = side;
  }
  // An unchanged frame ends here, with the copy from an earlier pass bound and ready.
  if (texture.version == layer.frameVersion()) return;
  // A copy inside this context from the game's renderbuffer, which the contexts share.
  const auto& fbo = glFramebufferFunctions();
  GLint previous = 0;
  // This can run in the middle of drawView, so the framebuffer being drawn into is remembered and
  // bound again.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, readFramebuffer_);
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                              layer.frameRenderbuffer());
  if (fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES) {
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  }
  // Detaching keeps the read framebuffer from holding on to the game's renderbuffer between
  // copies.
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));
  texture.version = layer.frameVersion();
  texture.width = width;
  texture.height = height;
}

void UICompositor::drawGameFrame(const CGRect& rect, CAEAGLLayer& layer, float opacity) {
  Texture& texture = textureFor(contentsTextures_, &layer);
  copyGameFrame(layer, texture);
  if (opacity >= 1) glDisable(GL_BLEND);  // the frame is opaque
  drawTexturedQuad(rect, texture.name, GLfloat(texture.width) / GLfloat(texture.side),
                   GLfloat(texture.height) / GLfloat(texture.side), true, opacity);
  // The other drawing in the pass relies on blending being on.
  glEnable(GL_BLEND);
}

void UICompositor::drawTexturedQuad(const CGRect& rect, GLuint texture, GLfloat s, GLfloat t, bool flipped,
                                    float opacity) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The texture is multiplied by this colour. Premultiplied pixels need all four channels scaled,
  // not alpha alone.
  glColor4f(opacity, opacity, opacity, opacity);
  const GLfloat positions[] = {rect.minX(), rect.minY(), rect.maxX(), rect.minY(),
                               rect.minX(), rect.maxY(), rect.maxX(), rect.maxY()};
  // Bitmaps have their top row first; GL frames their bottom row.
  const GLfloat top = flipped ? t : 0, bottom = flipped ? 0 : t;
  const GLfloat texcoords[] = {0, top, s, top, 0, bottom, s, bottom};
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Needs the compositor's context current, as it deletes textures. The loop goes on from the
// iterator that erase returns, because the erased one is no longer valid.
void UICompositor::dropTexturesOfGoneLayers() {
  for (auto* table : {&contentsTextures_, &fadeTextures_}) {
    for (auto it = table->begin(); it != table->end();) {
      if (it->second.layer.expired()) {
        glDeleteTextures(1, &it->second.name);
        it = table->erase(it);
      } else {
        ++it;
      }
    }
  }
}
