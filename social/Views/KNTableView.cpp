/*
 * Gives a grouped table a tiled image as its background, drawn by the view itself behind the rows.
 * The constructor and awakeFromNib both load the default image, and every change goes through
 * setBackgroundImage, which also clears the colour and asks for a redraw.
 */
#include "social/Views/KNTableView.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"
#include "social/Views/UIImage+KNExtras.h"

KNTableView::KNTableView(CGRect frame) : UITableView(frame, UITableViewStyleGrouped) { loadBackgroundImage(); }

// Runs once the interface file is loaded, so the default image and the clear colour replace what
// was set before.
void KNTableView::awakeFromNib() { loadBackgroundImage(); }

void KNTableView::loadBackgroundImage() { setBackgroundImage(libraryImageNamed("knBackground.png", staticClass())); }

void KNTableView::setBackgroundImage(const Ref<UIImage>& image) {
  backgroundImage_ = image;
  setBackgroundColor(UIColor::clearColor());
  setNeedsDisplay();
}

void KNTableView::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  // Without an image nothing is drawn and the table stays clear.
  if (backgroundImage_ && context) backgroundImage_->drawAsPatternInRect(*context, rect);
}

BOPBOP_REGISTER(KNTableView) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<KNTableView>(frame); });
  cls.method<&KNTableView::awakeFromNib>("awakeFromNib");
  cls.property<&KNTableView::backgroundImage, &KNTableView::setBackgroundImage>("backgroundImage");
}
