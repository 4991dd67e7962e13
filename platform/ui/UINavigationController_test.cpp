/*
 * These tests drive a real navigation controller and toolbar in a window and compare what they
 * log, show and lay out with fixed expectations. The navigation tests share a fixture in which the
 * screens and the delegate write to one log, so the order between them can be checked as well as
 * the calls themselves. Time moves on when a test runs the scope, so a slide can be examined both
 * before and after it ends. Touches are injected at window points, which takes the bars through
 * their ordinary touch handling.
 */
#include "platform/ui/UINavigationController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewTransition.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/RecordingViewController.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// The delegate half of the shared log. It names a screen by its title, so the titles "root" and
// "detail" tie its lines to those of the recording controllers.
class ShowLog : public NSObject, public UINavigationControllerDelegate {
 public:
  explicit ShowLog(CallLog& log) : log_(log) {}
  void navigationControllerWillShowViewControllerAnimated(UINavigationController*, UIViewController* shown,
                                                         bool animated) override {
    log_.push_back(std::string("will show ") + shown->title()->UTF8String() + (animated ? " animated" : ""));
  }
  void navigationControllerDidShowViewControllerAnimated(UINavigationController*, UIViewController* shown, bool) override {
    log_.push_back(std::string("did show ") + shown->title()->UTF8String());
  }

 private:
  CallLog& log_;
};

class UINavigationControllerTest : public ::testing::Test {
 protected:
  // The controller holds its delegate weakly, so the fixture's shows member is what keeps it
  // alive. Clearing the log last drops whatever putting the view in the window logged, such as the
  // loading of the root's view.
  void SetUp() override {
    navigation->setDelegate(shows);
    window->makeKeyAndVisible();
    window->addSubview(navigation->view());
    log.clear();
  }

  // Members are destroyed in reverse order: scope comes first so that it outlasts the UI objects,
  // and log precedes the objects that hold a reference to it.
  UITestScope scope;
  CallLog log;
  Ref<ShowLog> shows = makeRef<ShowLog>(log);
  Ref<RecordingViewController> root = makeRef<RecordingViewController>("root", log);
  Ref<RecordingViewController> detail = makeRef<RecordingViewController>("detail", log);
  Ref<UINavigationController> navigation = makeRef<UINavigationController>(root);
  Ref<UIWindow> window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
};

// A row holds the calls expected at once and those expected by the end of a slide. The animated
// push splits them: the "will" calls come at once and the "did" calls after the slide. The pop
// without animation logs all six at once and leaves the second list empty.
TEST_F(UINavigationControllerTest, PushAndPopCallInOrder) {
  const struct {
    const char* name;
    std::function<void()> step;
    CallLog now;
    CallLog afterSlide;
  } steps[] = {
      {"appear", [&] { navigation->viewWillAppear(false), navigation->viewDidAppear(false); },
       {"will show root", "root will appear", "root did appear", "did show root"}, {}},
      {"push", [&] { navigation->pushViewControllerAnimated(detail, true); },
       {"detail load", "will show detail animated", "root will disappear", "detail will appear"},
       {"root did disappear", "detail did appear", "did show detail"}},
      {"pop", [&] { navigation->popViewControllerAnimated(false); },
       {"will show root", "detail will disappear", "root will appear", "detail did disappear", "root did appear",
        "did show root"},
       {}},
      {"pop at the root does nothing", [&] { navigation->popViewControllerAnimated(true); }, {}, {}},
  };
  for (const auto& step : steps) {
    log.clear();
    step.step();
    EXPECT_EQ(log, step.now) << step.name;
    log.clear();
    // The extra 0.1 seconds takes the clock past the end of the slide, so its completion has run
    // before the log is read.
    scope.runFor(kTransitionDuration + 0.1);
    EXPECT_EQ(log, step.afterSlide) << step.name;
  }
  // A finished pop must undo the push wholly: the popped screen loses its parent and its view
  // leaves the tree, while the root's view is back directly under the controller's view.
  EXPECT_FALSE(detail->parentViewController());
  EXPECT_FALSE(detail->view()->superview());
  EXPECT_EQ(root->view()->superview(), navigation->view());
}

TEST_F(UINavigationControllerTest, TheBarShowsTheTopItemAndItsBackButtonPops) {
  navigation->pushViewControllerAnimated(detail, false);
  EXPECT_EQ(detail->navigationController(), navigation);
  const Ref<UINavigationBar> bar = navigation->navigationBar();
  bar->layoutIfNeeded();
  const auto back = castRef<UIBarButtonView>(bar->leftView());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isBackButton());
  // No back item was set on the root, so the button falls back on the root's title.
  EXPECT_EQ(back->title()->UTF8String(), std::string("root"));
  EXPECT_EQ(castRef<UILabel>(bar->titleView())->text()->UTF8String(), std::string("detail"));

  // A right item appears when set; a back item's title names the back button.
  detail->navigationItem()->setRightBarButtonItem(
      UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, nullptr, Selector()));
  EXPECT_EQ(castRef<UIBarButtonView>(bar->rightView())->title()->UTF8String(), std::string("Done"));

  // Setting the right item made the bar rebuild its buttons, so the back button is laid out and
  // fetched again; the earlier pointer may be to a view no longer shown.
  bar->layoutIfNeeded();
  const Ref<UIView> shownBack = bar->leftView();
  // Converting to a nil view gives window coordinates, which is what the injected tap takes.
  const CGRect onScreen = shownBack->convertRectToView(shownBack->bounds(), nullptr);
  UIInjection::tap(1, {onScreen.midX(), onScreen.midY()});
  scope.runFor(kTransitionDuration + 0.1);
  EXPECT_EQ(navigation->topViewController(), root);
  EXPECT_FALSE(bar->leftView());
}

// One item in the navigation bar and a toolbar: both bars redraw it, also after it leaves one.
TEST_F(UINavigationControllerTest, AnItemInTwoBarsUpdatesBoth) {
  // An item must tell both bars of a change, and leaving one bar must not cut its link to the
  // other. The test removes it from the toolbar first, then from the navigation bar.
  const Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, nullptr, Selector());
  root->navigationItem()->setRightBarButtonItem(item);
  const Ref<UINavigationBar> bar = navigation->navigationBar();
  auto toolbar = makeRef<UIToolbar>(CGRectMake(0, 436, 320, 44));
  toolbar->setItems({item});
  const auto shownIn = [&](const Ref<UIView>& view) { return castRef<UIBarButtonView>(view)->isEnabled(); };

  item->setEnabled(false);
  EXPECT_FALSE(shownIn(bar->rightView()));
  EXPECT_FALSE(shownIn(toolbar->itemViews()[0]));

  toolbar->setItems({});
  item->setEnabled(true);
  EXPECT_TRUE(shownIn(bar->rightView()));

  // Moved from the navigation bar to the toolbar.
  root->navigationItem()->setRightBarButtonItem(nullptr);
  toolbar->setItems({item});
  item->setEnabled(false);
  EXPECT_FALSE(shownIn(toolbar->itemViews()[0]));
}

// The fixture's view is 460 high. Under the opaque bar the content starts at kBarHeight and is
// shorter by as much; once the bar is translucent, the next screen pushed gets the full height
// from 0.
TEST_F(UINavigationControllerTest, ATranslucentBarLiesOverTheContent) {
  EXPECT_EQ(root->view()->frame(), CGRectMake(0, kBarHeight, 320, 460 - kBarHeight));
  navigation->navigationBar()->setBarStyle(UIBarStyleBlackTranslucent);
  navigation->pushViewControllerAnimated(detail, false);
  EXPECT_EQ(detail->view()->frame(), CGRectMake(0, 0, 320, 460));
}

}  // namespace

namespace {

class UIToolbarTestTarget : public NSObject {
  BOPBOP_CLASS(UIToolbarTestTarget, NSObject)

 public:
  int presses = 0;
};

}  // namespace

// Registering the method lets the bar item reach it by its selector name, "refresh:".
BOPBOP_REGISTER(UIToolbarTestTarget) {
  cls.method("refresh:", [](UIToolbarTestTarget* self, id) { ++self->presses; });
}

namespace {

TEST(UIToolbar, SpacesShareTheWidthAndButtonsPressTheirItems) {
  UITestScope scope;
  auto window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  auto toolbar = makeRef<UIToolbar>(CGRectMake(0, 436, 320, 44));
  window->addSubview(toolbar);
  auto target = makeRef<UIToolbarTestTarget>();
  auto fixed = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFixedSpace, nullptr, Selector());
  fixed->setWidth(40);
  auto refresh = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemRefresh, target, Selector("refresh:"));
  toolbar->setItems({fixed, refresh, UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, Selector()),
                     UIBarButtonItem::itemWithTitle("Close"_ns, UIBarButtonItemStyleBordered, nullptr, Selector())});
  toolbar->layoutIfNeeded();
  const std::vector<Ref<UIView>>& views = toolbar->itemViews();
  ASSERT_EQ(views.size(), 4u);
  // Spaces have no view but keep their place in the list, so the indexes here match those of the
  // items.
  EXPECT_FALSE(views[0]);
  EXPECT_FLOAT_EQ(views[1]->frame().minX(), UIToolbar::kEdgeMargin + 40 + UIToolbar::kItemSpacing);
  // The flexible space pushes the last button to the right edge.
  EXPECT_FLOAT_EQ(views[3]->frame().maxX(), 320 - UIToolbar::kEdgeMargin);
  // The toolbar starts at x 0, so the button's x already fits the window; y is the toolbar's top,
  // 436, plus half its height of 44.
  UIInjection::tap(1, {views[1]->frame().midX(), 436 + 22});
  EXPECT_EQ(target->presses, 1);
}

}  // namespace
