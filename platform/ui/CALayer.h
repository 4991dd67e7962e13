#pragma once
// The drawing record behind every view: geometry, opacity, background, contents (an image set
// from outside, or the bitmap the view's drawRect: drew into the layer's Cairo backing), and the
// animations that show the model values changing along a curve.
//
// Sections: geometry and look (the model values); display; animations and presentation values;
// rendering into a bitmap context.
//
// The layer tree is the view tree: a layer's sublayers are the layers of its view's subviews.
// Geometry follows the platform: `bounds` in the layer's own coordinates, `position` the place of
// the bounds' centre in the superlayer, `affineTransform` applied about that centre.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/runtime/NSObject.h"
#include "platform/ui/AnimatedValue.h"
#include "platform/ui/CABasicAnimation.h"

class UIView;

// Shared by the animations that one commit (or one explicit animation) made: a later animation
// taking one of their keys marks them interrupted.
struct AnimationOwner {
  bool interrupted = false;
};

struct LayerAnimation {
  std::string key;  // "position", "bounds", "transform", "opacity", "backgroundColor", "contents"
  AnimatedValue from;
  AnimatedValue to;
  NSTimeInterval begin = 0;  // on the run loop's clock
  NSTimeInterval duration = 0;
  UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
  std::shared_ptr<AnimationOwner> owner;
  Ref<CAAnimation> explicitAnimation;  // for one added with addAnimation:forKey:
  std::string explicitKey;
  NSTimeInterval end() const { return begin + duration; }
};

class CALayer : public NSObject {
  BOPBOP_CLASS(CALayer, NSObject)

  CALayer() = default;

  // ---- geometry and look ----
  CGRect bounds() const noexcept { return bounds_; }
  void setBounds(CGRect bounds);
  CGPoint position() const noexcept { return position_; }
  void setPosition(CGPoint position);
  CGAffineTransform affineTransform() const noexcept { return transform_; }
  void setAffineTransform(CGAffineTransform transform);
  // The bounds as the superlayer sees them: the box around the transformed bounds.
  CGRect frame() const;
  void setFrame(CGRect frame);
  float opacity() const noexcept { return opacity_; }
  void setOpacity(float opacity);
  bool isHidden() const noexcept { return hidden_; }
  void setHidden(bool hidden);
  bool masksToBounds() const noexcept { return masksToBounds_; }
  void setMasksToBounds(bool masks);
  bool isOpaque() const noexcept { return opaque_; }
  void setOpaque(bool opaque) noexcept { opaque_ = opaque; }
  // Transparent means none.
  CGColor backgroundColor() const noexcept { return backgroundColor_; }
  void setBackgroundColor(CGColor color);
  const Ref<CGImage>& contents() const noexcept { return contents_; }
  void setContents(Ref<CGImage> contents);
  // Goes up whenever the contents change, so that a texture of them knows it is stale.
  uint64_t contentsVersion() const noexcept { return contentsVersion_; }

  // Superlayer coordinates of a point in the layer's bounds (model values, or presentation
  // values at `now`).
  CGAffineTransform transformToSuperlayer() const;
  CGAffineTransform presentationTransformToSuperlayer(NSTimeInterval now) const;

  // ---- display ----
  // The view drawing into this layer; set by the view for its own layer.
  UIView* delegate() const noexcept { return delegate_; }
  void setDelegate(UIView* view) noexcept { delegate_ = view; }
  void setNeedsDisplay();
  bool needsDisplay() const noexcept { return needsDisplay_; }
  void displayIfNeeded();
  // Draws the view into a fresh backing of the bounds' size and makes it the contents; a view
  // that does not draw gets none.
  virtual void display();

  // ---- animations ----
  void addAnimationForKey(const Ref<CAAnimation>& animation, const std::string& key);
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  Ref<CAAnimation> animationForKey(const std::string& key) const;
  // Replaces any running animation of the same property, marking its owner interrupted.
  void addLayerAnimation(LayerAnimation animation);
  // Ends the animations of the property, marking their owners interrupted.
  void removeLayerAnimationsForKey(const std::string& key);
  // Drops the animations of `owner` (they have ended).
  void removeAnimationsOfOwner(const AnimationOwner* owner);
  bool hasAnimations() const noexcept { return !animations_.empty(); }
  const std::vector<LayerAnimation>& animations() const noexcept { return animations_; }

  float presentationOpacity(NSTimeInterval now) const;
  CGRect presentationBounds(NSTimeInterval now) const;
  CGPoint presentationPosition(NSTimeInterval now) const;
  CGAffineTransform presentationTransform(NSTimeInterval now) const;
  CGColor presentationBackgroundColor(NSTimeInterval now) const;
  // A contents cross-fade under way: the earlier image and how far the later one has come in.
  struct ContentsFade {
    Ref<CGImage> from;
    float fraction;
  };
  std::optional<ContentsFade> contentsFade(NSTimeInterval now) const;

  // ---- rendering ----
  // Draws the layer and its visible sublayers into the context, whose current space is taken to
  // be this layer's bounds coordinates; layers that need display are displayed first.
  void renderInContext(CGContext& context);

 private:
  AnimatedValue presentationValue(const std::string& key, const AnimatedValue& model, NSTimeInterval now) const;
  void renderInContextWithOpacity(CGContext& context, float opacity);
  void changed(bool redisplay = false);

  CGRect bounds_{};
  CGPoint position_{};
  CGAffineTransform transform_{};
  float opacity_ = 1;
  bool hidden_ = false;
  bool masksToBounds_ = false;
  bool opaque_ = false;
  CGColor backgroundColor_{0, 0, 0, 0};
  Ref<CGImage> contents_;
  uint64_t contentsVersion_ = 0;
  bool needsDisplay_ = true;  // a new layer is drawn when it is first shown
  UIView* delegate_ = nullptr;
  std::vector<LayerAnimation> animations_;
};

// Draw, upload and pass counts since the last reset; tests and the benchmark read them.
struct UIRenderCounters {
  uint64_t draws = 0;    // layers displayed (a drawRect: run)
  uint64_t uploads = 0;  // textures uploaded by the compositor
  uint64_t passes = 0;   // compositing passes
  static UIRenderCounters& shared();
  void reset() { *this = {}; }
};
