#pragma once
// A rectangle of the screen in a tree of views. A view owns its subviews (back to front) and its
// layer, which holds the geometry, opacity and what the view drew; the superview link is weak.
//
// Sections: geometry and look; the tree and its move hooks; layout (autoresizing and
// layoutSubviews); display (drawRect: into the layer); coordinates and hit testing; view
// animations (class operations).
//
// Changes of a view on screen ask for a display pass on the next turn of the run loop
// (UIDisplayPass); there layouts run, layers that need display are drawn, then the compositor
// shows the screen.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIResponder.h"

class UIEvent;
class UIViewController;
class UIWindow;

enum UIViewAutoresizing : uint32_t {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
  UIViewAutoresizingFlexibleWidth = 1 << 1,
  UIViewAutoresizingFlexibleRightMargin = 1 << 2,
  UIViewAutoresizingFlexibleTopMargin = 1 << 3,
  UIViewAutoresizingFlexibleHeight = 1 << 4,
  UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewContentMode : int32_t {
  UIViewContentModeScaleToFill = 0,
  UIViewContentModeRedraw = 3,  // a resize draws the view again
};

class UIView : public UIResponder {
  BOPBOP_CLASS(UIView, UIResponder)

  UIView() : UIView(CGRect{}) {}
  explicit UIView(CGRect frame) : UIView(frame, makeRef<CALayer>()) {}
  ~UIView() override;

  // ---- geometry and look ----
  CGRect frame() const { return layer_->frame(); }
  void setFrame(CGRect frame);
  CGRect bounds() const { return layer_->bounds(); }
  void setBounds(CGRect bounds);
  CGPoint center() const { return layer_->position(); }
  void setCenter(CGPoint center);
  CGAffineTransform transform() const { return layer_->affineTransform(); }
  void setTransform(CGAffineTransform transform);
  CGFloat alpha() const { return layer_->opacity(); }
  void setAlpha(CGFloat alpha);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  bool isOpaque() const { return layer_->isOpaque(); }
  void setOpaque(bool opaque) { layer_->setOpaque(opaque); }
  Ref<UIColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const Ref<UIColor>& color);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  int32_t tag() const noexcept { return tag_; }
  void setTag(int32_t tag) noexcept { tag_ = tag; }
  // This view or the first descendant with the tag, depth first.
  Ref<UIView> viewWithTag(int32_t tag);
  bool isUserInteractionEnabled() const noexcept { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) noexcept { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const noexcept { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) noexcept { multipleTouchEnabled_ = enabled; }
  const Ref<CALayer>& layer() const noexcept { return layer_; }

  // ---- the tree ----
  Ref<UIView> superview() const { return superview_.lock(); }
  const std::vector<Ref<UIView>>& subviews() const noexcept { return subviews_; }
  // The window at the root of this view's tree, or nil.
  Ref<UIWindow> window() const;
  // On top of the other subviews; a view that has a superview leaves it first.
  void addSubview(const Ref<UIView>& view);
  void insertSubviewAtIndex(const Ref<UIView>& view, NSInteger index);
  void insertSubviewBelowSubview(const Ref<UIView>& view, const Ref<UIView>& sibling);
  void insertSubviewAboveSubview(const Ref<UIView>& view, const Ref<UIView>& sibling);
  void bringSubviewToFront(const Ref<UIView>& view);
  void sendSubviewToBack(const Ref<UIView>& view);
  void exchangeSubviewAtIndexWithSubviewAtIndex(NSInteger first, NSInteger second);
  void removeFromSuperview();
  bool isDescendantOfView(const UIView* view) const;
  // The hooks, in the platform's order: willMoveToSuperview / willMoveToWindow, then the move,
  // then didMoveToWindow / didMoveToSuperview; the superview hears didAddSubview /
  // willRemoveSubview.
  virtual void willMoveToSuperview(UIView*) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(UIWindow*) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(UIView*) {}
  virtual void willRemoveSubview(UIView*) {}
  // The controller whose view this is (weak); set by the controller.
  Ref<UIViewController> viewController() const;
  void setViewController(UIViewController* controller);
  // The controller, else the superview.
  Ref<UIResponder> nextResponder() const override;

  // ---- layout ----
  uint32_t autoresizingMask() const noexcept { return autoresizingMask_; }
  void setAutoresizingMask(uint32_t mask) noexcept { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const noexcept { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool autoresizes) noexcept { autoresizesSubviews_ = autoresizes; }
  UIViewContentMode contentMode() const noexcept { return contentMode_; }
  void setContentMode(UIViewContentMode mode) noexcept { contentMode_ = mode; }
  void setNeedsLayout();
  bool needsLayout() const noexcept { return needsLayout_; }
  // Lays out this view when it needs it, then its subviews.
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  // The current size unless a class knows better.
  virtual CGSize sizeThatFits(CGSize) const { return bounds().size; }
  void sizeToFit();

  // ---- display ----
  void setNeedsDisplay();
  void setNeedsDisplayInRect(CGRect) { setNeedsDisplay(); }
  // Draws into UIGraphicsGetCurrentContext(); `rect` is always the whole bounds. A view whose
  // class keeps this empty body draws nothing and gets no backing.
  virtual void drawRect(CGRect rect);
  // Whether the class draws (found once per class, at its first display).
  bool drawsContent();
  // Runs drawRect: with the whole bounds; false when the class turned out not to draw.
  bool drawIntoCurrentContext();
  // Called by the layer: something shown changed.
  void layerDidChange(bool redisplay);

  // ---- coordinates and hit testing ----
  CGPoint convertPointToView(CGPoint point, const UIView* view) const;
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
  CGRect convertRectToView(CGRect rect, const UIView* view) const;
  CGRect convertRectFromView(CGRect rect, const UIView* view) const;
  virtual bool pointInsideWithEvent(CGPoint point, UIEvent* event) const;
  // The front-most visible, enabled descendant (or this view) under the point, in this view's
  // coordinates. Hidden views, views with alpha below 0.01 and views taking no touches are
  // skipped with their subtrees, and a point outside the bounds reaches no subview.
  virtual Ref<UIView> hitTestWithEvent(CGPoint point, UIEvent* event);

  // ---- view animations ----
  static void beginAnimationsContext(const Ref<NSString>& animationID, void* context);
  static void commitAnimations();
  static void setAnimationDuration(NSTimeInterval duration);
  static void setAnimationDelay(NSTimeInterval delay);
  static void setAnimationCurve(UIViewAnimationCurve curve);
  static void setAnimationDelegate(const id& delegate);  // weak
  static void setAnimationDidStopSelector(Selector selector);
  static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();

 protected:
  // For views whose layer is of another class (the OpenGL view's CAEAGLLayer).
  UIView(CGRect frame, Ref<CALayer> layer);

 private:
  void insertSubview(const Ref<UIView>& view, size_t index);
  void detachFromSuperview(UIWindow* newWindow);
  void resizeSubviews(CGSize oldSize);
  void applyAutoresizing(CGSize oldSuperSize, CGSize newSuperSize);
  void boundsSizeDidChange(CGSize oldSize);
  // The model value of a property changes; inside an animation block it is also animated.
  void animateChange(const char* key, const AnimatedValue& from, const AnimatedValue& to);
  bool isOnScreen() const;

  Ref<CALayer> layer_;
  Ref<UIColor> backgroundColor_;
  int32_t tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = false;
  uint32_t autoresizingMask_ = UIViewAutoresizingNone;
  UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
  Weak<UIView> superview_;
  Weak<UIViewController> viewController_;
  std::vector<Ref<UIView>> subviews_;
};
