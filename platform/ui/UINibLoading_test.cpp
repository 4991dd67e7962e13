/*
 * Loads interface files written to a temporary folder and checks the objects, connections and
 * errors that come out. One XML text describes a whole screen: it is loaded once by path, once by
 * a view controller fetching its own view, and then with one edit for each failure case. The
 * classes below are registered with the runtime so that the text can name them; their class names,
 * keys and selectors must match its strings exactly. The view and the helper write their
 * awakeFromNib calls to one shared log, which is emptied before each test and each failure case.
 */
#include "platform/ui/UINibLoading.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/TemporaryHome.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// A function-local static, so the log is built at first use and outlives single tests. Entries
// stay until somebody clears it, and their order is the order in which the objects awoke.
std::vector<std::string>& awakened() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace

// A view that builds itself with its frame, as screens' widgets do, and has rect and point keys.
class UINibLoadingTestView : public UIView {
  BOPBOP_CLASS(UINibLoadingTestView, UIView)
 public:
  // Leaves frameAtInit at zero, so a view made this way and given its frame later can be told from
  // one made by initWithFrame:.
  UINibLoadingTestView() = default;
  // Keeps a copy of the frame as it was at construction; a later change of the view's frame does
  // not touch it.
  explicit UINibLoadingTestView(CGRect frame) : UIView(frame), frameAtInit(frame) {}
  CGRect area() const { return area_; }
  void setArea(CGRect area) { area_ = area; }
  CGPoint spot() const { return spot_; }
  void setSpot(CGPoint spot) { spot_ = spot; }
  void awakeFromNib() { awakened().push_back("view, after its owner had " + std::string(ownerHadLabel() ? "" : "no ") + "label"); }
  bool (*ownerHadLabel)() = [] { return false; };
  CGRect frameAtInit{};

 private:
  CGRect area_{};
  CGPoint spot_{};
};

// A plain object and not a view: it has no frame, takes the init route, and cannot be anybody's
// subview, so it ends up among the top-level objects.
class UINibLoadingTestHelper : public NSObject {
  BOPBOP_CLASS(UINibLoadingTestHelper, NSObject)
 public:
  void awakeFromNib() { awakened().push_back("helper"); }
};

// The owner: a screen with outlets and an action.
class UINibLoadingTestScreen : public UIViewController {
  BOPBOP_CLASS(UINibLoadingTestScreen, UIViewController)
 public:
  UINibLoadingTestScreen() = default;
  UINibLoadingTestScreen(const Ref<NSString>& nibName, const Ref<NSBundle>& bundle) : UIViewController(nibName, bundle) {}
  Ref<UILabel> label() const { return label_; }
  void setLabel(const Ref<UILabel>& label) { label_ = label; }
  Ref<NSObject> helper() const { return helper_; }
  void setHelper(const Ref<NSObject>& helper) { helper_ = helper; }
  // Notes whether the label outlet was already set at this very moment. Looking at label() after
  // the load could not show whether it was connected before or after viewDidLoad.
  void viewDidLoad() override { labelAtLoad = static_cast<bool>(label_); }
  int presses = 0;
  bool labelAtLoad = false;

 private:
  Ref<UILabel> label_;
  Ref<NSObject> helper_;
};

// The loader finds the class by its registered name and reaches it through these strings. Without
// initWithFrame: here the frame could not arrive in the constructor, and a file using "area" or
// "spot" needs both registered as keys, with types that tell how to convert four numbers or two.
BOPBOP_REGISTER(UINibLoadingTestView) {
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UINibLoadingTestView>(frame); });
  cls.property<&UINibLoadingTestView::area, &UINibLoadingTestView::setArea>("area");
  cls.property<&UINibLoadingTestView::spot, &UINibLoadingTestView::setSpot>("spot");
  cls.method<&UINibLoadingTestView::awakeFromNib>("awakeFromNib");
}

BOPBOP_REGISTER(UINibLoadingTestHelper) { cls.method<&UINibLoadingTestHelper::awakeFromNib>("awakeFromNib"); }

// "label" and "helper" are the outlet keys the file connects on its owner, and "buttonPressed:" is
// its action's selector. The action ignores its sender and only counts, so one press adds exactly
// one.
BOPBOP_REGISTER(UINibLoadingTestScreen) {
  cls.property<&UINibLoadingTestScreen::label, &UINibLoadingTestScreen::setLabel>("label");
  cls.property<&UINibLoadingTestScreen::helper, &UINibLoadingTestScreen::setHelper>("helper");
  cls.method("buttonPressed:", [](UINibLoadingTestScreen* self, id) { ++self->presses; });
}

namespace {

// Every kind of value, subviews, outlets to the owner, an action and objects that awake.
const std::string kScreenFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>type</key><string>nib</string>
  <key>objects</key><array>
    <dict><key>id</key><string>root</string><key>class</key><string>UIView</string>
      <key>frame</key><array><real>0</real><real>20</real><real>320</real><real>460</real></array>
      <key>properties</key><dict>
        <key>backgroundColor</key><array><real>1</real><real>0</real><real>0</real></array>
        <key>tag</key><integer>7</integer><key>alpha</key><real>0.5</real><key>hidden</key><false/>
      </dict>
      <key>subviews</key><array><string>label</string><string>button</string><string>table</string><string>custom</string></array></dict>
    <dict><key>id</key><string>label</string><key>class</key><string>UILabel</string>
      <key>frame</key><array><real>10</real><real>10</real><real>200</real><real>30</real></array>
      <key>properties</key><dict>
        <key>text</key><string>Hello</string>
        <key>textColor</key><array><real>0</real><real>0</real><real>1</real><real>0.5</real></array>
        <key>font</key><dict><key>bold</key><true/><key>size</key><real>18</real></dict>
        <key>textAlignment</key><integer>1</integer><key>numberOfLines</key><integer>2</integer>
      </dict></dict>
    <dict><key>id</key><string>button</string><key>class</key><string>UIButton</string>
      <key>frame</key><array><real>10</real><real>50</real><real>100</real><real>40</real></array>
      <key>properties</key><dict>
        <key>titles</key><dict><key>normal</key><string>Go</string><key>highlighted</key><string>Going</string></dict>
        <key>titleColors</key><dict><key>normal</key><array><real>1</real><real>1</real><real>1</real></array></dict>
      </dict></dict>
    <dict><key>id</key><string>table</string><key>class</key><string>UITableView</string>
      <key>frame</key><array><real>0</real><real>100</real><real>320</real><real>300</real></array>
      <key>properties</key><dict><key>rowHeight</key><real>30</real></dict></dict>
    <dict><key>id</key><string>custom</string><key>class</key><string>UINibLoadingTestView</string>
      <key>frame</key><array><real>5</real><real>6</real><real>7</real><real>8</real></array>
      <key>properties</key><dict>
        <key>area</key><array><real>1</real><real>2</real><real>3</real><real>4</real></array>
        <key>spot</key><array><real>9</real><real>10</real></array>
      </dict></dict>
    <dict><key>id</key><string>helper</string><key>class</key><string>UINibLoadingTestHelper</string></dict>
  </array>
  <key>outlets</key><array>
    <dict><key>source</key><string>owner</string><key>key</key><string>view</string><key>destination</key><string>root</string></dict>
    <dict><key>source</key><string>owner</string><key>key</key><string>label</string><key>destination</key><string>label</string></dict>
    <dict><key>source</key><string>owner</string><key>key</key><string>helper</string><key>destination</key><string>helper</string></dict>
  </array>
  <key>actions</key><array>
    <dict><key>source</key><string>button</string><key>target</key><string>owner</string><key>selector</key><string>buttonPressed:</string></dict>
  </array>
</dict></plist>
)";

// Gives each test an empty log, a folder of its own and a new owner with no view, label or
// presses.
class UINibLoadingTest : public ::testing::Test {
 protected:
  // The log is static and would otherwise still hold the entries of the test that ran before in
  // the same process.
  void SetUp() override { awakened().clear(); }

  // The stream is a temporary, closed at the end of its statement, so the content is on disk
  // before the path is returned. Writing the same name again replaces the earlier file.
  std::string write(const std::string& name, const std::string& content) {
    std::ofstream(home.file(name + ".xib")) << content;
    return home.file(name + ".xib");
  }

  // Changes the first match only, so a pattern must be long enough to hit the intended place
  // first. A pattern that is not found fails the test here; otherwise the unchanged, valid file
  // would load and the case would fail for a misleading reason.
  static std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  }

  // Members are built in this order and destroyed in reverse, so the scope and the folder exist
  // for as long as the owner does.
  UITestScope scope;
  TemporaryHome home;
  Ref<UINibLoadingTestScreen> owner = makeRef<UINibLoadingTestScreen>();
};

// Follows the file from top to bottom: what is returned, the root's properties, each subview in
// turn, the action, and last the order of awakening.
TEST_F(UINibLoadingTest, AFileOfEveryKindMakesItsObjectsAndConnectsThem) {
  Ref<NSError> error;
  const Ref<NSArray> objects = loadNibFile(write("Screen", kScreenFile), owner, &error);
  // The message is only evaluated when the load failed, which is when there is an error to read.
  ASSERT_TRUE(objects) << error->localizedDescription()->UTF8String();
  ASSERT_EQ(objects->count(), 2u);  // the root view and the helper; the rest are subviews
  const auto root = castRef<UIView>(objects->objectAtIndex(0));
  // The helper is in the returned array and in the owner's outlet, and both must be the same
  // object, not two made from one description.
  EXPECT_EQ(objects->objectAtIndex(1), owner->helper());
  EXPECT_EQ(owner->view(), root);
  EXPECT_EQ(root->frame(), CGRectMake(0, 20, 320, 460));
  // Three numbers in the file make an opaque colour: 1, 0, 0 must equal red with alpha 1. The
  // label's textColor below has a fourth number, 0.5, which becomes its alpha.
  EXPECT_TRUE(root->backgroundColor()->isEqual(UIColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1).get()));
  EXPECT_EQ(root->tag(), 7);
  EXPECT_FLOAT_EQ(root->alpha(), 0.5f);
  // Stops the test if the count is wrong, because the indexes 1, 2 and 3 are used below. Subviews
  // keep the order of the file's list: label, button, table, custom.
  ASSERT_EQ(root->subviews().size(), 4u);

  const Ref<UILabel> label = owner->label();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->superview(), root);
  EXPECT_EQ(label->text()->UTF8String(), std::string("Hello"));
  EXPECT_TRUE(label->textColor()->isEqual(UIColor::colorWithRedGreenBlueAlpha(0, 0, 1, 0.5f).get()));
  EXPECT_TRUE(label->font()->isEqual(UIFont::boldSystemFontOfSize(18).get()));
  // The file holds the plain integer 1, so this also checks that numbers are converted to
  // enumeration properties.
  EXPECT_EQ(label->textAlignment(), UITextAlignment::center);
  EXPECT_EQ(label->numberOfLines(), 2);

  const auto button = castRef<UIButton>(root->subviews()[1]);
  EXPECT_EQ(button->titleForState(UIControlStateNormal)->UTF8String(), std::string("Go"));
  EXPECT_EQ(button->titleForState(UIControlStateHighlighted)->UTF8String(), std::string("Going"));
  // Fires the control's event directly, with no touch involved. The file's action names no event,
  // so this shows that a button's action is connected to touch up inside; presses goes from 0 to
  // 1.
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(owner->presses, 1);

  EXPECT_FLOAT_EQ(castRef<UITableView>(root->subviews()[2])->rowHeight(), 30);
  const auto custom = castRef<UINibLoadingTestView>(root->subviews()[3]);
  EXPECT_EQ(custom->frameAtInit, CGRectMake(5, 6, 7, 8));  // made by initWithFrame:
  EXPECT_EQ(custom->area(), CGRectMake(1, 2, 3, 4));
  EXPECT_EQ(custom->spot(), (CGPoint{9, 10}));

  // Objects awake in file order, once every connection is made.
  EXPECT_EQ(awakened(), (std::vector<std::string>{"view, after its owner had no label", "helper"}));
}

// The screen is the owner of its own file: it is given the name "Screen" and a bundle at the
// folder, which leads to the Screen.xib written just before.
TEST_F(UINibLoadingTest, AScreenLoadsItsViewFromItsFileBeforeViewDidLoad) {
  write("Screen", kScreenFile);
  const auto screen = makeRef<UINibLoadingTestScreen>("Screen"_ns, NSBundle::bundleWithPath(home.path()));
  // Asking for the view is what starts the load, so this has to come before labelAtLoad is read.
  // Tag 7 belongs to the file's root and shows that the view came from the file.
  EXPECT_EQ(screen->view()->tag(), 7);
  EXPECT_TRUE(screen->labelAtLoad);
}

// The same owner goes through every case, so anything one failed load left on it would also show
// up in the cases after it.
TEST_F(UINibLoadingTest, EveryFailureLoadsNothingAndLeavesTheOwnerAlone) {
  // Each case makes one edit to the valid file and lists texts the error must contain, quotes
  // included for ids and keys. Patterns carry some context to hit the right place:
  // "<real>0.5</real></array>" skips the root's alpha of 0.5, which no array end follows, and
  // reaches the label's textColor. In the cycle case the custom view lists root as its subview
  // while root already lists custom.
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> named;  // what the error names
  } cases[] = {
      {"unknown class", replaced(kScreenFile, "UILabel<", "UINoSuchLabel<"), {"\"label\"", "\"class\"", "UINoSuchLabel"}},
      {"unknown key", replaced(kScreenFile, "numberOfLines", "numberOfLimes"), {"\"label\"", "\"numberOfLimes\""}},
      {"wrong kind of value", replaced(kScreenFile, "<key>tag</key><integer>7</integer>", "<key>tag</key><string>7</string>"),
       {"\"root\"", "\"tag\""}},
      {"colour out of range", replaced(kScreenFile, "<real>0.5</real></array>", "<real>1.5</real></array>"),
       {"\"label\"", "\"textColor\""}},
      {"unknown outlet", replaced(kScreenFile, "<string>helper</string><key>destination", "<string>helpr</string><key>destination"),
       {"\"owner\"", "\"helpr\""}},
      {"unanswered action", replaced(kScreenFile, "buttonPressed:", "buttonPresed:"), {"\"owner\"", "\"buttonPresed:\""}},
      {"subview missing", replaced(kScreenFile, "<string>custom</string></array>", "<string>gone</string></array>"),
       {"\"root\"", "\"subviews\""}},
      {"subview cycle",
       replaced(kScreenFile, "<real>10</real></array>\n      </dict></dict>",
                "<real>10</real></array>\n      </dict><key>subviews</key><array><string>root</string></array></dict>"),
       {"\"root\"", "\"subviews\""}},
      {"not an interface file", replaced(kScreenFile, "<string>nib</string>", "<string>xib</string>"), {"\"type\""}},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole loop, so the log is emptied here for each case.
    awakened().clear();
    Ref<NSError> error;
    EXPECT_FALSE(loadNibFile(write("Broken", c.file), owner, &error)) << c.name;
    // Must stop the test, since the error is dereferenced on the next line.
    ASSERT_TRUE(error) << c.name;
    const std::string text = error->localizedDescription()->UTF8String();
    for (const std::string& part : c.named) EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
    // Asks isViewLoaded and not view(), because asking for the view would itself start loading
    // one.
    EXPECT_FALSE(owner->isViewLoaded()) << c.name;
    EXPECT_FALSE(owner->label()) << c.name;
    EXPECT_TRUE(awakened().empty()) << c.name;
  }

  Ref<NSError> error;
  // The folder holds only Broken.xib at this point, so the lookup by name finds nothing. The error
  // must give the file name with its ending, not just the name that was passed.
  EXPECT_FALSE(loadNibNamed(NSBundle::bundleWithPath(home.path()), "RootViewController", owner, &error));
  EXPECT_NE(std::string(error->localizedDescription()->UTF8String()).find("RootViewController.xib"), std::string::npos);
}

}  // namespace
