// The composed look of a navigation screen with a list: the bar with a back button, a title and
// a done item, a plain table scrolled part way with accessories and a selected row, a toolbar
// with drawn symbols; and a grouped table under a translucent bar.

#include <gtest/gtest.h>

#include <string>

#include "platform/gl/GLHeadlessContext.h"
#include "platform/ui/UICompositor.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/GoldenScreen.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// Feeds both kinds of table: 20 rows in a plain one, and a second section of 2 rows in a grouped
// one. Titles and accessories depend on the row alone, so they start again in the second section.
class Songs : public NSObject, public UITableViewDataSource {
 public:
  NSInteger numberOfSectionsInTableView(UITableView* table) override {
    return table->style() == UITableViewStyleGrouped ? 2 : 1;
  }
  NSInteger tableViewNumberOfRowsInSection(UITableView*, NSInteger section) override { return section == 0 ? 20 : 2; }
  Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath* path) override {
    // The same identifier serves the dequeue and the new cell, so a cell made here can be found
    // again for another row.
    static const Ref<NSString> identifier = "Song"_ns;
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = makeRef<UITableViewCell>(CGRectMake(0, 0, 320, 44), identifier);
    // A reused cell still has the text and accessory of its former row, so both are set on each
    // call. Row 0 reads "Song 1".
    cell->setText(NSString::stringWithUTF8String("Song " + std::to_string(path->row() + 1)));
    const UITableViewCellAccessoryType accessories[] = {UITableViewCellAccessoryDisclosureIndicator,
                                                        UITableViewCellAccessoryDetailDisclosureButton,
                                                        UITableViewCellAccessoryCheckmark, UITableViewCellAccessoryNone};
    // The four accessories repeat down the list: row 5 gives 5 % 4 = 1, the detail button.
    cell->setAccessoryType(accessories[path->row() % 4]);
    return cell;
  }
};

// Members are built in the order they are declared and destroyed in reverse, so the scope exists
// before the window and the songs and outlasts them.
class UIListsGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compositor = UICompositor::create(GLHeadlessContext::create());
    ASSERT_TRUE(compositor);
    compositor->install();
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    compositor->uninstall();
    // The current context is global state, so it is cleared to keep it from reaching the next
    // test.
    GLContext::setCurrentContext(nullptr);
  }

  // A screen whose view is a table of the style.
  Ref<UIViewController> listScreen(const char* title, UITableViewStyle style) {
    auto screen = makeRef<UIViewController>();
    screen->setTitle(NSString::stringWithUTF8String(title));
    // This size is only a start: the navigation controller sets the frame to its content area when
    // it places the view.
    auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 372), style);
    // The fixture's member keeps the data source alive through the test, whether or not the table
    // does.
    table->setDataSource(songs);
    screen->setView(table);
    return screen;
  }

  UITestScope scope;
  Ref<UICompositor> compositor;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<Songs> songs = makeRef<Songs>();
};

TEST_F(UIListsGoldenTest, ANavigationScreenWithAListMatchesTheGoldenScreen) {
  // The root screen has no back item, so the back button on the next screen takes the title
  // "Levels".
  const auto navigation = makeRef<UINavigationController>(listScreen("Levels", UITableViewStylePlain));
  window->addSubview(navigation->view());
  const auto songsScreen = listScreen("Songs", UITableViewStylePlain);
  // The target is null because only the look of the button matters here.
  songsScreen->navigationItem()->setRightBarButtonItem(
      UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, nullptr, Selector()));
  navigation->pushViewControllerAnimated(songsScreen, false);
  // Showing the toolbar shortens the content area, so it comes before the table is laid out and
  // scrolled.
  navigation->setToolbarHiddenAnimated(false, false);
  navigation->toolbar()->setItems(
      {UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAction, nullptr, Selector()),
       UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, Selector()),
       UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemRefresh, nullptr, Selector()),
       UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemStop, nullptr, Selector()),
       UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemEdit, nullptr, Selector())});
  const auto table = castRef<UITableView>(songsScreen->view());
  // Lays the table out at its final frame before the offset and the selection are applied.
  table->layoutIfNeeded();
  table->setContentOffset({0, 30});
  // Row 2 is "Song 3", whose accessory is the checkmark, so the picture covers a selected row with
  // an accessory.
  table->selectRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0), false);
  scope.runFor(0.1);
  expectScreenMatchesGolden(*compositor, "navigation_list.png");
}

TEST_F(UIListsGoldenTest, AGroupedListUnderATranslucentBarMatchesTheGoldenScreen) {
  const auto navigation = makeRef<UINavigationController>(listScreen("Settings", UITableViewStyleGrouped));
  // Asking for the bar creates it before the view is loaded. loadView then reuses it and already
  // sees the translucent style, so the table starts at the top of the container instead of under
  // the bar's lower edge.
  navigation->navigationBar()->setBarStyle(UIBarStyleBlackTranslucent);
  window->addSubview(navigation->view());
  scope.runFor(0.1);
  expectScreenMatchesGolden(*compositor, "grouped_list.png");
}

}  // namespace
