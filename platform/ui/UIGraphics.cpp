/*
 * Keeps a stack of drawing contexts whose top is the current one. Each push or begin needs its own
 * pop or end, and an image must be taken before the end, while its bitmap is still on top.
 */
#include "platform/ui/UIGraphics.h"

#include <cmath>
#include <vector>

namespace {

struct Entry {
  // For a pushed context this plain pointer is all there is: the caller keeps it alive until the
  // pop.
  CGContext* context;
  Ref<CGContext> owned;  // image contexts are kept here
};

std::vector<Entry>& stack() {
  static std::vector<Entry> contexts;  // main thread only, as every view is
  return contexts;
}

}  // namespace

CGContext* UIGraphicsGetCurrentContext() { return stack().empty() ? nullptr : stack().back().context; }

void UIGraphicsPushContext(CGContext* context) { stack().push_back({context, nullptr}); }

void UIGraphicsPopContext() {
  if (!stack().empty()) stack().pop_back();
}

void UIGraphicsBeginImageContext(CGSize size) {
  const int width = int(std::ceil(size.width)), height = int(std::ceil(size.height));
  Ref<CGContext> context =
      width > 0 && height > 0 ? CGContext::createBitmap(width, height, CGColorModel::rgba, CGOrigin::topLeft) : nullptr;
  // An empty size still pushes an entry, with a null context, so the matching end removes this one
  // and not the one beneath.
  stack().push_back({context.get(), context});
}

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
  CGContext* context = UIGraphicsGetCurrentContext();
  return context ? UIImage::imageWithCGImage(context->createImage()) : nullptr;
}

void UIGraphicsEndImageContext() { UIGraphicsPopContext(); }
