/*
 * Keeps a tree of views in step with their layers. Geometry and look setters write the new value
 * to the layer at once and hand the value shown until then to the animation code. Moves to another
 * superview go through insertSubview and detachFromSuperview, which call the move hooks around the
 * change and cancel touches while the view is still in its old window. Changes of size mark layout
 * as needed and autoresize the subviews, which may repeat this further down. Whatever changes on
 * screen asks the shared display pass for another turn.
 */
#include "platform/ui/UIView.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UITouchRouter.h"
#include "platform/ui/UIViewAnimationStop.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace {

// The comparison is strict: an alpha of exactly this value can still be hit.
constexpr float kHitTestAlphaThreshold = 0.01f;

// Whether each view class draws; unknown classes are tried once.
std::unordered_map<std::type_index, bool>& drawingClasses() {
  // Made at first use, so it is ready even when called while other statics are being initialised.
  static std::unordered_map<std::type_index, bool> classes;
  return classes;
}

// Set by the base drawRect and cleared before each draw, which tells whether an override ran
// instead. An override that calls the base body counts as not drawing.
bool baseDrawRectReached = false;

// Runs before the links change, so a hook that asks for window() still gets the old one. Parents
// hear before their subviews. The subviews are copied because a hook may change the list, and the
// copy keeps each one alive meanwhile.
void notifyWillMoveToWindow(UIView* view, UIWindow* window) {
  view->willMoveToWindow(window);
  for (const Ref<UIView>& subview : std::vector<Ref<UIView>>(view->subviews())) notifyWillMoveToWindow(subview.get(), window);
}

// The counterpart after the move, when window() already gives the new answer; it works on a copy
// for the same reason.
void notifyDidMoveToWindow(UIView* view) {
  view->didMoveToWindow();
  for (const Ref<UIView>& subview : std::vector<Ref<UIView>>(view->subviews())) notifyDidMoveToWindow(subview.get());
}

// Views to the screen: each layer's map into its superlayer, up to and including the root's.
CGAffineTransform toScreen(const UIView* view) {
  // The view's own map comes first and each ancestor's is applied after it; the other order would
  // go wrong as soon as one of them scales or rotates. For plain offsets, a view at (100, 100) in
  // a window at the origin takes (10, 20) to (110, 120).
  CGAffineTransform map = view->layer()->transformToSuperlayer();
  for (Ref<UIView> up = view->superview(); up; up = up->superview()) map = map.concat(up->layer()->transformToSuperlayer());
  return map;
}

// The pointer is borrowed: it is good only while the tree holds together. A view without a
// superview is its own root.
const UIView* rootOf(const UIView* view) {
  const UIView* root = view;
  for (Ref<UIView> up = view->superview(); up; up = up->superview()) root = up.get();
  return root;
}

}  // namespace

UIView::UIView(CGRect frame, Ref<CALayer> layer) : layer_(std::move(layer)) {
  // Set in the body, when all members are initialised, so a call back from the layer finds an
  // empty superview link and not garbage.
  layer_->setDelegate(this);
  layer_->setFrame(frame);
}

UIView::~UIView() {
  // Others may hold the layer longer than the view lives, and its plain pointer back must not
  // outlast the view.
  layer_->setDelegate(nullptr);
  // Subviews held elsewhere live on as roots of their own trees.
  for (const Ref<UIView>& view : subviews_) view->superview_ = nullptr;
}

// ---- geometry and look ----

void UIView::animateChange(const char* key, const AnimatedValue& from, const AnimatedValue& to) {
  // Outside an animation block a new value ends any animation of the property.
  if (!recordAnimatedChange(layer_.get(), key, from, to)) layer_->removeLayerAnimationsForKey(key);
}

// The shown position and bounds are read before the layer changes, so a new animation started in
// the middle of another continues from what is on screen. The layer splits the frame into position
// and bounds, and only the part that changed is animated: moving a 100 by 50 view by 20 to the
// right, with the usual centred anchor and no transform, changes the centre from (50, 25) to (70,
// 25) and leaves the bounds alone.
void UIView::setFrame(CGRect frame) {
  const CGRect oldBounds = bounds();
  const CGPoint oldPosition = center();
  const NSTimeInterval now = animationNow();
  const CGPoint shownPosition = layer_->presentationPosition(now);
  const CGRect shownBounds = layer_->presentationBounds(now);
  layer_->setFrame(frame);
  if (center() != oldPosition) animateChange("position", shownPosition, center());
  if (bounds() != oldBounds) animateChange("bounds", shownBounds, bounds());
  // A plain move keeps the size, so it costs no layout and leaves the subviews' frames as they
  // are.
  if (bounds().size != oldBounds.size) boundsSizeDidChange(oldBounds.size);
}

void UIView::setBounds(CGRect bounds) {
  const CGRect oldBounds = this->bounds();
  if (bounds == oldBounds) return;
  const CGRect shownBounds = layer_->presentationBounds(animationNow());
  layer_->setBounds(bounds);
  animateChange("bounds", shownBounds, bounds);
  // A change of the origin alone, as in scrolling, shifts the contents without laying them out
  // again.
  if (bounds.size != oldBounds.size) boundsSizeDidChange(oldBounds.size);
}

void UIView::setCenter(CGPoint center) {
  // The layer already holds the end value during an animation, so setting that value again lets
  // the animation run on. The transform and alpha setters do the same.
  if (center == this->center()) return;
  const CGPoint shown = layer_->presentationPosition(animationNow());
  layer_->setPosition(center);
  animateChange("position", shown, center);
}

void UIView::setTransform(CGAffineTransform transform) {
  if (transform == this->transform()) return;
  const CGAffineTransform shown = layer_->presentationTransform(animationNow());
  layer_->setAffineTransform(transform);
  animateChange("transform", shown, transform);
}

void UIView::setAlpha(CGFloat alpha) {
  if (alpha == this->alpha()) return;
  const float shown = layer_->presentationOpacity(animationNow());
  layer_->setOpacity(alpha);
  animateChange("opacity", shown, alpha);
}

// Takes effect at once, also inside an animation block.
void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

void UIView::setBackgroundColor(const Ref<UIColor>& color) {
  // Stored before the comparison below, so the getter returns the new object even when its
  // components equal the old ones.
  backgroundColor_ = color;
  // No colour means fully transparent black, which gives the animation a value to run to or from.
  const CGColor target = color ? color->CGColor() : CGColor{0, 0, 0, 0};
  if (target == layer_->backgroundColor()) return;
  const CGColor shown = layer_->presentationBackgroundColor(animationNow());
  layer_->setBackgroundColor(target);
  animateChange("backgroundColor", shown, target);
}

// Tags start at 0, so a search for 0 finds the receiver itself unless it was given another tag.
Ref<UIView> UIView::viewWithTag(int32_t tag) {
  if (tag_ == tag) return Ref<UIView>(this);
  for (const Ref<UIView>& subview : subviews_) {
    if (Ref<UIView> found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// ---- the tree ----

Ref<UIWindow> UIView::window() const {
  const UIView* root = rootOf(this);
  // A root that is not a window gives null, as for a subtree not yet attached.
  return Ref<UIWindow>(const_cast<UIWindow*>(dynamic_cast<const UIWindow*>(root)));
}

bool UIView::isOnScreen() const {
  // No Ref here: this runs while views are still being made.
  const auto* window = dynamic_cast<const UIWindow*>(rootOf(this));
  return window && window->isVisible();
}

void UIView::addSubview(const Ref<UIView>& view) { insertSubview(view, subviews_.size()); }

void UIView::insertSubviewAtIndex(const Ref<UIView>& view, NSInteger index) {
  // A negative index means the back, one past the end means the front.
  insertSubview(view, size_t(std::clamp<NSInteger>(index, 0, NSInteger(subviews_.size()))));
}

void UIView::insertSubviewBelowSubview(const Ref<UIView>& view, const Ref<UIView>& sibling) {
  const auto at = std::find(subviews_.begin(), subviews_.end(), sibling);
  // A sibling that is not among the subviews puts the view on top of all.
  insertSubview(view, at == subviews_.end() ? subviews_.size() : size_t(at - subviews_.begin()));
}

void UIView::insertSubviewAboveSubview(const Ref<UIView>& view, const Ref<UIView>& sibling) {
  const auto at = std::find(subviews_.begin(), subviews_.end(), sibling);
  insertSubview(view, at == subviews_.end() ? subviews_.size() : size_t(at - subviews_.begin()) + 1);
}

void UIView::insertSubview(const Ref<UIView>& view, size_t index) {
  // A view cannot go into itself or into its own descendant: the superview links would form a
  // loop, and the walks up the tree would never end.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  const Ref<UIView> kept = view;  // the old superview may hold the last reference
  // The superview and window stay the same, so no hooks run and no touches are cancelled.
  if (kept->superview_.lock().get() == this) {  // a new place among the same siblings
    const auto at = std::find(subviews_.begin(), subviews_.end(), kept);
    const size_t from = size_t(at - subviews_.begin());
    subviews_.erase(at);
    // The index counts places before the erase, which moves later siblings down by one. In [A, B,
    // C], putting A above B gives index 2 and from 0, so A goes in at 1: [B, A, C]. Bringing A to
    // the front gives 3, which becomes 2.
    subviews_.insert(subviews_.begin() + std::min(index > from ? index - 1 : index, subviews_.size()), kept);
    layerDidChange(false);
    return;
  }
  const Ref<UIWindow> newWindow = window();
  // Also false when neither tree has a window, so building a subtree off screen sends no window
  // hooks.
  const bool windowChanges = kept->window() != newWindow;
  kept->willMoveToSuperview(this);
  if (windowChanges) notifyWillMoveToWindow(kept.get(), newWindow.get());
  // Told the new window, so that a move within one window keeps the touches going.
  kept->detachFromSuperview(newWindow.get());
  // The hooks above may have changed the subviews since the index was worked out, so it is limited
  // again.
  subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), kept);
  kept->superview_ = this;
  if (windowChanges) notifyDidMoveToWindow(kept.get());
  kept->didMoveToSuperview();
  didAddSubview(kept.get());
  setNeedsLayout();
  // What the view drew while off screen is shown now; what it never drew is drawn.
  kept->layerDidChange(false);
}

// The caller must hold a reference to this view, since the erase may drop the last other one. The
// new window, null when the view just leaves, decides whether touches are cancelled.
void UIView::detachFromSuperview(UIWindow* newWindow) {
  const Ref<UIView> superview = superview_.lock();
  if (!superview) return;
  superview->willRemoveSubview(this);
  const Ref<UIWindow> oldWindow = window();
  // Has to come before the unlinking: the router gets the view while its path to the old window is
  // still whole.
  if (oldWindow && oldWindow.get() != newWindow) touchRouterViewWillLeaveWindow(this);
  auto& siblings = superview->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  superview_ = nullptr;
  // The superview asks for the pass, because this view is no longer on screen and its own request
  // would be ignored.
  superview->layerDidChange(false);
}

void UIView::removeFromSuperview() {
  if (!superview_.lock()) {
    // Clears a link whose superview is already gone; no hooks run.
    superview_ = nullptr;
    return;
  }
  const Ref<UIView> self(this);  // alive until this call is done
  const Ref<UIWindow> oldWindow = window();
  willMoveToSuperview(nullptr);
  // The window hooks run only when there was a window to leave; the superview hooks run either
  // way.
  if (oldWindow) notifyWillMoveToWindow(this, nullptr);
  detachFromSuperview(nullptr);
  if (oldWindow) notifyDidMoveToWindow(this);
  didMoveToSuperview();
}

void UIView::bringSubviewToFront(const Ref<UIView>& view) {
  // Only for a view already here: without the check, insertSubview would adopt a stranger.
  if (view && view->superview_.lock().get() == this) insertSubview(view, subviews_.size());
}

void UIView::sendSubviewToBack(const Ref<UIView>& view) {
  if (view && view->superview_.lock().get() == this) insertSubview(view, 0);
}

void UIView::exchangeSubviewAtIndexWithSubviewAtIndex(NSInteger first, NSInteger second) {
  const auto count = NSInteger(subviews_.size());
  // A bad index leaves the order alone, unlike insertion, which limits it to the range.
  if (first < 0 || second < 0 || first >= count || second >= count) return;
  std::swap(subviews_[size_t(first)], subviews_[size_t(second)]);
  layerDidChange(false);
}

// A view counts as its own descendant, and null has none.
bool UIView::isDescendantOfView(const UIView* view) const {
  if (!view) return false;
  if (view == this) return true;
  for (Ref<UIView> up = superview(); up; up = up->superview()) {
    if (up.get() == view) return true;
  }
  return false;
}

Ref<UIViewController> UIView::viewController() const { return viewController_.lock(); }

void UIView::setViewController(UIViewController* controller) { viewController_ = controller; }

// The controller link is weak, so once the controller is gone the chain goes straight to the
// superview.
Ref<UIResponder> UIView::nextResponder() const {
  if (Ref<UIViewController> controller = viewController_.lock()) return controller;
  return superview();
}

// ---- layout ----

void UIView::setNeedsLayout() {
  // Repeated calls before the next pass only set the same flag, so they cost one layout.
  needsLayout_ = true;
  layerDidChange(false);
}

void UIView::layoutIfNeeded() {
  const Ref<UIView> self(this);
  if (needsLayout_) {
    // Cleared before the call, so a setNeedsLayout made inside layoutSubviews stays set for a
    // later pass and does not loop here.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Subviews come after their parent, so those it has just resized are laid out in this same call.
  for (const Ref<UIView>& subview : std::vector<Ref<UIView>>(subviews_)) subview->layoutIfNeeded();
}

void UIView::sizeToFit() {
  const CGRect frame = this->frame();
  const CGSize size = sizeThatFits(frame.size);
  // The top left corner stays where it is; the size grows or shrinks to the right and down.
  setFrame(CGRectMake(frame.minX(), frame.minY(), size.width, size.height));
}

void UIView::boundsSizeDidChange(CGSize oldSize) {
  needsLayout_ = true;
  if (contentMode_ == UIViewContentModeRedraw) setNeedsDisplay();
  // Without autoresizing the subviews keep their frames, but layoutSubviews still gets its turn.
  if (!autoresizesSubviews_) return;
  const CGSize newSize = bounds().size;
  // Passes the old size along, because the trailing margins must be measured against the superview
  // as it was.
  for (const Ref<UIView>& subview : std::vector<Ref<UIView>>(subviews_)) subview->applyAutoresizing(oldSize, newSize);
}

namespace {

// Shares `change` among the flexible parts of (leading margin, length, trailing margin) in
// proportion to their sizes; equally when they are all empty. Returns the new leading margin
// and length.
std::pair<CGFloat, CGFloat> shareChange(CGFloat leading, CGFloat length, CGFloat trailing, bool flexLeading,
                                        bool flexLength, bool flexTrailing, CGFloat change) {
  const int count = int(flexLeading) + int(flexLength) + int(flexTrailing);
  // With nothing flexible the leading margin and length stay, so the whole change falls to the
  // trailing margin.
  if (count == 0 || change == 0) return {leading, length};
  // Parts below zero count as empty; a view that sticks out past its superview has such a trailing
  // margin. Say the parts are 20, 60 and 120, the last two are flexible and the superview grows by
  // 90: the total is 180, the length gets 90 * 60 / 180 = 30 and becomes 90, and the remaining 60
  // go to the trailing margin.
  const CGFloat total = (flexLeading ? std::max(leading, 0.0f) : 0) + (flexLength ? std::max(length, 0.0f) : 0) +
                        (flexTrailing ? std::max(trailing, 0.0f) : 0);
  auto share = [&](bool flexible, CGFloat size) -> CGFloat {
    if (!flexible) return 0;
    // When the flexible parts are all empty there is no proportion to go by, and dividing by the
    // total would divide by zero.
    return total > 0 ? change * std::max(size, 0.0f) / total : change / CGFloat(count);
  };
  return {leading + share(flexLeading, leading), length + share(flexLength, length)};
}

}  // namespace

void UIView::applyAutoresizing(CGSize oldSuperSize, CGSize newSuperSize) {
  const uint32_t mask = autoresizingMask_;
  if (mask == UIViewAutoresizingNone) return;
  const CGRect frame = this->frame();
  // Each axis is shared out on its own, with the trailing margin measured from the old superview
  // size.
  const auto [x, width] = shareChange(
      frame.minX(), frame.width(), oldSuperSize.width - frame.maxX(), mask & UIViewAutoresizingFlexibleLeftMargin,
      mask & UIViewAutoresizingFlexibleWidth, mask & UIViewAutoresizingFlexibleRightMargin,
      newSuperSize.width - oldSuperSize.width);
  const auto [y, height] = shareChange(
      frame.minY(), frame.height(), oldSuperSize.height - frame.maxY(), mask & UIViewAutoresizingFlexibleTopMargin,
      mask & UIViewAutoresizingFlexibleHeight, mask & UIViewAutoresizingFlexibleBottomMargin,
      newSuperSize.height - oldSuperSize.height);
  // Going through setFrame animates the change inside an animation block and resizes this view's
  // own subviews in turn.
  setFrame(CGRectMake(x, y, width, height));
}

// ---- display ----

void UIView::setNeedsDisplay() { layer_->setNeedsDisplay(); }

void UIView::drawRect(CGRect) { baseDrawRectReached = true; }

bool UIView::drawsContent() {
  const auto known = drawingClasses().find(typeid(*this));
  // A class not tried yet counts as drawing, so that it gets its first try.
  return known == drawingClasses().end() || known->second;
}

bool UIView::drawIntoCurrentContext() {
  baseDrawRectReached = false;
  drawRect(bounds());
  // Keyed by the object's actual class, so one view's result answers for all views of that class.
  drawingClasses()[typeid(*this)] = !baseDrawRectReached;
  return !baseDrawRectReached;
}

void UIView::layerDidChange(bool redisplay) {
  // Changes off screen ask for nothing; insertSubview makes up for it once the view is attached.
  if (isOnScreen()) UIDisplayPass::shared().setNeedsPass();
  (void)redisplay;
}

// ---- coordinates and hit testing ----

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
  // Null stands for the root of this view's own tree, normally the window.
  const UIView* target = view ? view : rootOf(this);
  // Both maps lead to the screen, so the point goes up to it and down again, and the two views
  // need no common ancestor.
  return toScreen(target).inverted().apply(toScreen(this).apply(point));
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  const UIView* source = view ? view : rootOf(this);
  return toScreen(this).inverted().apply(toScreen(source).apply(point));
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
  const UIView* target = view ? view : rootOf(this);
  // The result is the upright rectangle around the mapped corners, so a rotation between the views
  // can make it larger than the one given.
  return CGRectApplyAffineTransform(rect, toScreen(this).concat(toScreen(target).inverted()));
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
  const UIView* source = view ? view : rootOf(this);
  return CGRectApplyAffineTransform(rect, toScreen(source).concat(toScreen(this).inverted()));
}

// The left and top edges are inside, the right and bottom ones outside: in bounds 100 wide from 0,
// x = 0 hits and x = 100 misses.
bool UIView::pointInsideWithEvent(CGPoint point, UIEvent*) const { return CGRectContainsPoint(bounds(), point); }

Ref<UIView> UIView::hitTestWithEvent(CGPoint point, UIEvent* event) {
  if (isHidden() || alpha() < kHitTestAlphaThreshold || !userInteractionEnabled_) return nullptr;
  if (!pointInsideWithEvent(point, event)) return nullptr;
  // Subviews are stored back to front, so going backwards lets the front-most one answer first.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const Ref<UIView> subview = *it;
    // The point is in this view's coordinates, and the inverse map brings it into the subview's
    // own.
    const CGPoint inside = subview->layer()->transformToSuperlayer().inverted().apply(point);
    if (Ref<UIView> hit = subview->hitTestWithEvent(inside, event)) return hit;
  }
  // No subview wanted the point, so the view takes it itself, even when it draws nothing.
  return Ref<UIView>(this);
}

// Makes these members reachable by name at run time. Each string must match what callers look up,
// with one colon per argument in method names.
BOPBOP_REGISTER(UIView) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UIView>(frame); });
  cls.property<&UIView::alpha, &UIView::setAlpha>("alpha");
  cls.property<&UIView::isHidden, &UIView::setHidden>("hidden", {.getter = "isHidden"});
  cls.property<&UIView::backgroundColor, &UIView::setBackgroundColor>("backgroundColor",
                                                                      {.storage = PropertyStorage::Copy});
  cls.property<&UIView::clipsToBounds, &UIView::setClipsToBounds>("clipsToBounds");
  cls.property<&UIView::tag, &UIView::setTag>("tag");
  cls.property<&UIView::isUserInteractionEnabled, &UIView::setUserInteractionEnabled>(
      "userInteractionEnabled", {.getter = "isUserInteractionEnabled"});
  cls.property<&UIView::isMultipleTouchEnabled, &UIView::setMultipleTouchEnabled>(
      "multipleTouchEnabled", {.getter = "isMultipleTouchEnabled"});
  // Registered without a setter, so it can be read but not set by name; the layer below is the
  // same.
  cls.property<&UIView::superview>("superview");
  cls.property<&UIView::layer>("layer");
  cls.method<&UIView::viewWithTag>("viewWithTag:");
  cls.method<&UIView::addSubview>("addSubview:");
  cls.method<&UIView::insertSubviewAtIndex>("insertSubview:atIndex:");
  cls.method<&UIView::bringSubviewToFront>("bringSubviewToFront:");
  cls.method<&UIView::sendSubviewToBack>("sendSubviewToBack:");
  cls.method<&UIView::removeFromSuperview>("removeFromSuperview");
  cls.method<&UIView::setNeedsDisplay>("setNeedsDisplay");
  cls.method<&UIView::setNeedsLayout>("setNeedsLayout");
  cls.method<&UIView::layoutIfNeeded>("layoutIfNeeded");
  cls.method<&UIView::sizeToFit>("sizeToFit");
  cls.classMethod<&UIView::beginAnimationsContext>("beginAnimations:context:");
  cls.classMethod<&UIView::commitAnimations>("commitAnimations");
  cls.classMethod<&UIView::setAnimationDuration>("setAnimationDuration:");
  cls.classMethod<&UIView::setAnimationDelay>("setAnimationDelay:");
  cls.classMethod<&UIView::setAnimationCurve>("setAnimationCurve:");
  cls.classMethod<&UIView::setAnimationDelegate>("setAnimationDelegate:");
  cls.classMethod<&UIView::setAnimationDidStopSelector>("setAnimationDidStopSelector:");
}
