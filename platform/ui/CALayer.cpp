/*
 * Keeps a layer's model values, runs its drawing, and works out what its animations show at a
 * given time. Setters compare first and report real changes to the delegate view through
 * changed(). Animations sit in one list, with at most one per property; presentation getters
 * search it and fall back to the model value, which animations never write. Rendering into a
 * bitmap context walks the view tree and uses model values only, so running animations don't
 * appear there.
 */
#include "platform/ui/CALayer.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimationStop.h"

UIRenderCounters& UIRenderCounters::shared() {
  static UIRenderCounters counters;
  return counters;
}

// ---- geometry and look ----

void CALayer::changed(bool redisplay) {
  // The flag separates a change that only needs compositing again (false) from one that needs the
  // view's content redrawn (true).
  if (delegate_) delegate_->layerDidChange(redisplay);
}

void CALayer::setBounds(CGRect bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  changed();
}

void CALayer::setPosition(CGPoint position) {
  if (position == position_) return;
  position_ = position;
  changed();
}

void CALayer::setAffineTransform(CGAffineTransform transform) {
  if (transform == transform_) return;
  transform_ = transform;
  changed();
}

namespace {

// Bounds coordinates to superlayer coordinates for the given geometry.
CGAffineTransform toSuperlayer(CGRect bounds, CGPoint position, const CGAffineTransform& transform) {
  // The bounds' centre is moved to the origin first so that the transform turns and scales about
  // it. With bounds (0, 0, 100, 50), position (200, 100) and a scale of 2, the corner (0, 0) goes
  // to (-50, -25), then (-100, -50), and ends at (100, 50).
  return CGAffineTransform::translation(-bounds.midX(), -bounds.midY())
      .concat(transform)
      .concat(CGAffineTransform::translation(position.x, position.y));
}

}  // namespace

CGAffineTransform CALayer::transformToSuperlayer() const { return toSuperlayer(bounds_, position_, transform_); }

CGAffineTransform CALayer::presentationTransformToSuperlayer(NSTimeInterval now) const {
  if (animations_.empty()) return transformToSuperlayer();
  return toSuperlayer(presentationBounds(now), presentationPosition(now), presentationTransform(now));
}

CGRect CALayer::frame() const { return CGRectApplyAffineTransform(bounds_, transformToSuperlayer()); }

void CALayer::setFrame(CGRect frame) {
  // Under a transform the size is the bounds' own; only the centre follows the frame.
  if (transform_.isIdentity()) setBounds(CGRectMake(bounds_.origin.x, bounds_.origin.y, frame.width(), frame.height()));
  // A frame of (10, 20, 100, 40) puts the position at (60, 40). When both size and place change,
  // the delegate is notified twice, once by each setter.
  setPosition(CGPointMake(frame.midX(), frame.midY()));
}

void CALayer::setOpacity(float opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  changed();
}

void CALayer::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  changed();
}

void CALayer::setMasksToBounds(bool masks) {
  if (masks == masksToBounds_) return;
  masksToBounds_ = masks;
  changed();
}

void CALayer::setBackgroundColor(CGColor color) {
  if (color == backgroundColor_) return;
  backgroundColor_ = color;
  changed();
}

void CALayer::setContents(Ref<CGImage> contents) {
  // Compares references, not pixels: setting the same image object again leaves the version alone
  // and causes no new upload.
  if (contents == contents_) return;
  contents_ = std::move(contents);
  ++contentsVersion_;
  changed();
}

// ---- display ----

void CALayer::setNeedsDisplay() {
  needsDisplay_ = true;
  changed(true);
}

void CALayer::displayIfNeeded() {
  if (!needsDisplay_) return;
  // Cleared here as well as in display(), because an override such as CAEAGLLayer's empty one
  // doesn't clear it.
  needsDisplay_ = false;
  display();
}

void CALayer::display() {
  // Cleared before drawing, so that a setNeedsDisplay made while the view draws stays pending for
  // the next pass.
  needsDisplay_ = false;
  if (!delegate_ || !delegate_->drawsContent()) return;
  // Rounded up so that a fractional edge still has pixels: a width of 10.2 gives 11.
  const int width = int(std::ceil(bounds_.width())), height = int(std::ceil(bounds_.height()));
  Ref<CGContext> backing =
      width > 0 && height > 0 ? CGContext::createBitmap(width, height, CGColorModel::rgba, CGOrigin::topLeft) : nullptr;
  if (!backing) {
    setContents(nullptr);
    return;
  }
  // Maps the bounds' origin to pixel (0, 0), so a view with scrolled bounds draws the part its
  // bounds cover.
  backing->translateCTM(-bounds_.origin.x, -bounds_.origin.y);
  UIGraphicsPushContext(backing.get());
  const bool drew = delegate_->drawIntoCurrentContext();
  UIGraphicsPopContext();
  // A view that reports drawing nothing keeps the contents it had, and the draw isn't counted.
  if (!drew) return;
  ++UIRenderCounters::shared().draws;
  setContents(backing->createImage());
}

// ---- animations ----

void CALayer::addLayerAnimation(LayerAnimation animation) {
  for (auto it = animations_.begin(); it != animations_.end();) {
    if (it->key == animation.key) {
      // Animations sharing an owner may replace each other without marking it: a commit that sets
      // one property twice hasn't been interrupted by anyone else.
      if (it->owner && it->owner != animation.owner) it->owner->interrupted = true;
      it = animations_.erase(it);
    } else {
      ++it;
    }
  }
  animations_.push_back(std::move(animation));
  changed();
}

void CALayer::removeLayerAnimationsForKey(const std::string& key) {
  const size_t before = animations_.size();
  std::erase_if(animations_, [&](const LayerAnimation& animation) {
    if (animation.key != key) return false;
    if (animation.owner) animation.owner->interrupted = true;
    return true;
  });
  if (animations_.size() != before) changed();
}

// Unlike the other removals this leaves the interrupted flag alone, since these animations ran to
// their end.
void CALayer::removeAnimationsOfOwner(const AnimationOwner* owner) {
  const size_t before = animations_.size();
  std::erase_if(animations_, [&](const LayerAnimation& animation) { return animation.owner.get() == owner; });
  if (animations_.size() != before) changed();
}

namespace {

// An explicit animation's end, taken from its value by the key path.
std::optional<AnimatedValue> explicitValue(const std::string& keyPath, const id& value) {
  // No value, or one of the wrong class, yields nullopt, and the caller then substitutes the
  // layer's own value.
  if (!value) return std::nullopt;
  if (keyPath == "opacity") {
    if (auto* number = dynamic_cast<NSNumber*>(value.get())) return AnimatedValue(number->floatValue());
    return std::nullopt;
  }
  if (auto* image = dynamic_cast<CGImage*>(value.get())) return AnimatedValue(Ref<CGImage>(image));
  if (auto* image = dynamic_cast<UIImage*>(value.get())) return AnimatedValue(image->cgImage());
  return std::nullopt;
}

}  // namespace

void CALayer::addAnimationForKey(const Ref<CAAnimation>& animation, const std::string& key) {
  auto* basic = dynamic_cast<CABasicAnimation*>(animation.get());
  if (!basic || (basic->keyPath() != "opacity" && basic->keyPath() != "contents")) {
    NSLog("CALayer: animations of %s are not supported", basic ? basic->keyPath().c_str() : "this kind");
    return;
  }
  const NSTimeInterval now = animationNow();
  const AnimatedValue model =
      basic->keyPath() == "opacity" ? AnimatedValue(opacity_) : AnimatedValue(contents_);
  LayerAnimation run;
  run.key = basic->keyPath();
  // Read before addLayerAnimation erases the running animation of this property, so without a
  // fromValue the new one starts from the value currently presented. An opacity halfway through a
  // linear fade from 1 to 0 starts at 0.5.
  run.from = explicitValue(run.key, basic->fromValue()).value_or(presentationValue(run.key, model, now));
  run.to = explicitValue(run.key, basic->toValue()).value_or(model);
  run.begin = now;
  run.duration = std::max(0.0, basic->duration());
  run.curve = basic->timingCurve();
  run.owner = std::make_shared<AnimationOwner>();
  run.explicitAnimation = animation;
  run.explicitKey = key;
  // Copied before run is moved from; the scheduled stop shares this object and so can see whether
  // the animation was interrupted.
  const auto owner = run.owner;
  // Replacement goes by key path, not by the caller's key: two opacity animations added under
  // different keys still replace one another.
  addLayerAnimation(std::move(run));
  scheduleExplicitAnimationStop(Ref<CALayer>(this), animation, owner, basic->duration());
}

void CALayer::removeAnimationForKey(const std::string& key) {
  const size_t before = animations_.size();
  std::erase_if(animations_, [&](const LayerAnimation& animation) {
    if (!animation.explicitAnimation || animation.explicitKey != key) return false;
    // The owner is used without a check because addAnimationForKey sets one on every explicit
    // animation it adds.
    animation.owner->interrupted = true;
    return true;
  });
  if (animations_.size() != before) changed();
}

void CALayer::removeAllAnimations() {
  // Owners are marked before the list is cleared, as the list may hold the last path to them from
  // here.
  for (const LayerAnimation& animation : animations_) {
    if (animation.owner) animation.owner->interrupted = true;
  }
  if (animations_.empty()) return;
  animations_.clear();
  changed();
}

Ref<CAAnimation> CALayer::animationForKey(const std::string& key) const {
  for (const LayerAnimation& animation : animations_) {
    if (animation.explicitAnimation && animation.explicitKey == key) return animation.explicitAnimation;
  }
  return nullptr;
}

AnimatedValue CALayer::presentationValue(const std::string& key, const AnimatedValue& model, NSTimeInterval now) const {
  for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
    if (it->key != key) continue;
    if (now < it->begin) return it->from;
    // A finished explicit animation gives way to the model value, while an implicit one holds its
    // end value until it is removed. This test also keeps a zero duration from reaching the
    // division below, because begin and end then coincide.
    if (now >= it->end()) return it->explicitAnimation ? model : it->to;
    // With begin 10, duration 0.5 and now 10.1, the linear progress is 0.2, which the curve then
    // eases.
    const float progress = float((now - it->begin) / it->duration);
    return interpolate(it->from, it->to, easedProgress(it->curve, progress));
  }
  return model;
}

float CALayer::presentationOpacity(NSTimeInterval now) const {
  if (animations_.empty()) return opacity_;
  // std::get throws if the variant holds another type, so an animation keyed "opacity" must carry
  // floats at both ends. The same pairing of key and type applies to the getters below.
  return std::get<float>(presentationValue("opacity", opacity_, now));
}

CGRect CALayer::presentationBounds(NSTimeInterval now) const {
  if (animations_.empty()) return bounds_;
  return std::get<CGRect>(presentationValue("bounds", bounds_, now));
}

CGPoint CALayer::presentationPosition(NSTimeInterval now) const {
  if (animations_.empty()) return position_;
  return std::get<CGPoint>(presentationValue("position", position_, now));
}

CGAffineTransform CALayer::presentationTransform(NSTimeInterval now) const {
  if (animations_.empty()) return transform_;
  return std::get<CGAffineTransform>(presentationValue("transform", transform_, now));
}

CGColor CALayer::presentationBackgroundColor(NSTimeInterval now) const {
  if (animations_.empty()) return backgroundColor_;
  return std::get<CGColor>(presentationValue("backgroundColor", backgroundColor_, now));
}

std::optional<CALayer::ContentsFade> CALayer::contentsFade(NSTimeInterval now) const {
  for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
    if (it->key != "contents" || now >= it->end()) continue;
    // Before its begin time the fade stands at 0, showing only the earlier image. Finished fades
    // were skipped above, so the duration can't be zero when it divides here.
    const float fraction = now < it->begin ? 0 : easedProgress(it->curve, float((now - it->begin) / it->duration));
    return ContentsFade{std::get<Ref<CGImage>>(it->from), fraction};
  }
  return std::nullopt;
}

// ---- rendering ----

void CALayer::renderInContext(CGContext& context) { renderInContextWithOpacity(context, opacity_); }

void CALayer::renderInContextWithOpacity(CGContext& context, float opacity) {
  displayIfNeeded();
  context.saveGState();
  // The clip lies inside the saved state that also encloses the subviews' drawing, so it cuts them
  // off too.
  if (masksToBounds_) context.clipToRect(bounds_);
  if (backgroundColor_.alpha > 0) {
    context.setAlpha(opacity);
    context.setFillColor(backgroundColor_);
    context.fillRect(bounds_);
  }
  if (contents_ && contents_->width() > 0 && contents_->height() > 0) {
    context.setAlpha(opacity);
    // Stretches the image over the whole bounds: a 200 by 100 image in 100 by 50 bounds is scaled
    // by 0.5 each way, then moved to the bounds' origin.
    const CGAffineTransform pixelToBounds =
        CGAffineTransform::scale(bounds_.width() / CGFloat(contents_->width()),
                                 bounds_.height() / CGFloat(contents_->height()))
            .concat(CGAffineTransform::translation(bounds_.origin.x, bounds_.origin.y));
    context.drawImageMapped(*contents_, pixelToBounds, &bounds_, false);
  }
  context.setAlpha(1);
  if (delegate_) {
    const std::vector<Ref<UIView>> subviews = delegate_->subviews();  // a copy: drawing may change the tree
    for (const Ref<UIView>& subview : subviews) {
      CALayer* sublayer = subview->layer().get();
      // Only sublayers are tested for being hidden; the layer rendering starts from is drawn even
      // when hidden, and its own transform is left to the caller.
      if (sublayer->hidden_) continue;
      context.saveGState();
      context.concatCTM(sublayer->transformToSuperlayer());
      // Opacity multiplies down the tree: a 0.5 sublayer in a 0.5 layer draws at 0.25. It is
      // applied to each fill and image separately, so overlapping parts show through one another.
      sublayer->renderInContextWithOpacity(context, opacity * sublayer->opacity_);
      context.restoreGState();
    }
  }
  context.restoreGState();
}

BOPBOP_REGISTER(CALayer) {
  cls.property<&CALayer::opacity, &CALayer::setOpacity>("opacity");
  cls.property<&CALayer::isHidden, &CALayer::setHidden>("hidden", {.getter = "isHidden"});
  cls.property<&CALayer::masksToBounds, &CALayer::setMasksToBounds>("masksToBounds");
  cls.method<&CALayer::setNeedsDisplay>("setNeedsDisplay");
  cls.method<&CALayer::removeAllAnimations>("removeAllAnimations");
}
