#pragma once
// Shows the screen with OpenGL ES: every shown window's views, back to front, over the game
// view's frame, into a 320 × 480 renderbuffer of its own context, which is then presented (on
// the SDL window, or kept for screenshots when headless).
//
// A layer's contents are uploaded as a texture only when they change (setNeedsDisplay, a
// redrawing resize, new contents); moves, fades and hiding only draw the same textures in new
// places. Colours are premultiplied, as the layers' bitmaps are. The game view's frame is read
// from its renderbuffer in this context, so the game's GL state stays as the renderer left it;
// a new full-screen frame has the views drawn straight onto it (then it is what is presented).

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/GLContext.h"
#include "platform/gl/GLFrame.h"
#include "platform/ui/CALayer.h"

class UIView;
class UIWindow;
class CAEAGLLayer;

class UICompositor : public NSObject {
 public:
  static constexpr int32_t kScreenWidth = 320;
  static constexpr int32_t kScreenHeight = 480;

  // Nil when the context cannot hold the compositor's framebuffer.
  static Ref<UICompositor> create(Ref<GLContext> context);
  ~UICompositor() override;

  // The installed compositor: the display pass's, and the one game contexts share with.
  static UICompositor* shared();
  void install();
  void uninstall();

  const Ref<GLContext>& context() const noexcept { return context_; }
  // Draws and presents the shown windows; true while an animation still runs.
  bool compositeWindows(NSTimeInterval now);
  // The last composed screen.
  GLFrame readFrame() { return context_->readPresentedFrame(); }
  bool writeScreenshot(const std::string& path);

  UICompositor(Ref<GLContext> context) : context_(std::move(context)) {}

 private:
  struct Texture {
    Weak<CALayer> layer;
    GLuint name = 0;
    uint64_t version = 0;
    int32_t width = 0, height = 0, side = 0;
  };

  bool makeFramebuffer();
  // Draws the view's layer and its subtree; true when something in it is animating.
  bool drawView(const UIView* view, const CGAffineTransform& toScreen, float opacity, NSTimeInterval now);
  void drawColor(const CGRect& rect, const CGColor& color, float opacity);
  void drawImage(const CGRect& rect, const Ref<CGImage>& image, Texture& texture, uint64_t version, float opacity);
  void drawGameFrame(const CGRect& rect, CAEAGLLayer& layer, float opacity);
  void copyGameFrame(const CAEAGLLayer& layer, Texture& texture);
  static const CAEAGLLayer* screenUnderlay(const std::vector<Ref<UIWindow>>& windows, NSTimeInterval now);
  void drawTexturedQuad(const CGRect& rect, GLuint texture, GLfloat s, GLfloat t, bool flipped, float opacity);
  Texture& textureFor(std::unordered_map<const CALayer*, Texture>& table, const CALayer* layer);
  void dropTexturesOfGoneLayers();

  Ref<GLContext> context_;
  GLuint framebuffer_ = 0;
  GLuint renderbuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  std::unordered_map<const CALayer*, Texture> contentsTextures_;
  std::unordered_map<const CALayer*, Texture> fadeTextures_;  // the earlier image of a cross-fade
  const CAEAGLLayer* drawnOver_ = nullptr;  // this pass draws into that layer's frame
};
