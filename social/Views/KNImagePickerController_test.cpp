/*
 * Puts a photo chooser on a real window and answers it through a fake desktop chooser, which holds
 * each question until the test replies. The fixture owns the window, the presenting screen and the
 * delegate, but keeps only a weak reference to the chooser, so `alive` shows whether the chooser
 * still holds itself. A test first calls show(), then runs the scope's clock so that the picker
 * slides up and asks, and only then answers or dismisses.
 */
#include "social/Views/KNImagePickerController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "net/testing/TestImageBytes.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/ui/PhotoLibraryChooser.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// The desktop's chooser, answering when the test says.
class KNImagePickerControllerTestLibrary : public PhotoLibraryChooser {
 public:
  // The object is the shared chooser for exactly its own lifetime; clearing the slot in the
  // destructor keeps the next test from reaching a destroyed library.
  KNImagePickerControllerTestLibrary() { setShared(this); }
  ~KNImagePickerControllerTestLibrary() override { setShared(nullptr); }
  bool isAvailable() const override { return available; }
  void chooseImageFile(Answer answer) override {
    ++questions;
    pending = std::move(answer);
  }
  void cancel() override { pending = nullptr; }
  void answer(std::optional<std::string> path) {
    // Moved to a local first, so that a cancel() arriving while the answer runs clears `pending`
    // and not the function being called. With no question open, nothing is called.
    Answer told = std::move(pending);
    if (told) told(std::move(path));
  }
  bool available = true;
  int questions = 0;
  Answer pending;
};

// Holds strong references to what it was told, so that the picture can be examined after the
// picker is gone. The chooser refers to its delegate weakly, so the fixture has to own this
// object.
class KNImagePickerControllerTestDelegate : public NSObject, public KNImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPickingImageEditingInfo(KNImagePickerController*, UIImage* picked, NSDictionary* editing) override {
    image = Ref<UIImage>(picked);
    info = Ref<NSDictionary>(editing);
  }
  void imagePickerControllerDidCancel(KNImagePickerController*) override { ++cancels; }
  Ref<UIImage> image;
  Ref<NSDictionary> info;
  int cancels = 0;
};

class KNImagePickerControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(screen->view());
  }

  std::string writePicture(const char* name) const {
    const std::string path = home.file(name);
    // The unnamed stream closes at the end of this statement, so the 8 by 6 picture is fully
    // written before its path is handed out.
    std::ofstream(path, std::ios::binary) << testPNGBytes(8, 6);
    return path;
  }

  // A chooser shown from the screen, left only in `alive`, its picker up and asking.
  void show() {
    auto chooser = makeRef<KNImagePickerController>();
    chooser->setDelegate(delegate);
    chooser->showInViewController(screen);
    // The local reference ends with this function: from here the chooser lives only if presenting
    // the picker made it keep itself.
    alive = chooser;
  }

  // Members are destroyed in reverse order, so the delegate, screen and window go while the
  // library, the home and the scope still exist.
  UITestScope scope;
  TemporaryHome home;
  KNImagePickerControllerTestLibrary library;
  Ref<UIWindow> window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
  Ref<UIViewController> screen = makeRef<UIViewController>();
  Ref<KNImagePickerControllerTestDelegate> delegate = makeRef<KNImagePickerControllerTestDelegate>();
  Weak<KNImagePickerController> alive;
};

TEST_F(KNImagePickerControllerTest, TheLibraryPickerAnswersWithTheFileOrACancelThenTheChooserGoes) {
  const std::string picture = writePicture("face.png");
  for (const std::optional<std::string>& answer : {std::optional<std::string>(picture), std::optional<std::string>()}) {
    SCOPED_TRACE(answer.value_or("cancelled"));
    // A fresh delegate for each round: the cancelled round expects no image and one cancel, which
    // a picture left from the first round would spoil.
    delegate = makeRef<KNImagePickerControllerTestDelegate>();
    show();
    ASSERT_TRUE(alive.lock());
    auto picker = castRef<UIImagePickerController>(screen->modalViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceTypePhotoLibrary);
    // The picker is always told to allow editing; the chooser's own flag, false here, only selects
    // which image the delegate receives.
    EXPECT_TRUE(picker->allowsImageEditing());
    EXPECT_EQ(alive.lock()->viewController(), screen);
    scope.runFor(0.5);  // the picker slides up, then asks
    ASSERT_TRUE(picker->isChoosing());

    library.answer(answer);
    // The answer reaches the delegate inside the call above, so no time has to pass before these
    // checks.
    EXPECT_EQ(bool(delegate->image), bool(answer));
    EXPECT_EQ(delegate->cancels, answer ? 0 : 1);
    if (answer) {
      EXPECT_EQ(delegate->image->size(), (CGSize{8, 6}));
      // With editing off, the chooser passes on the original found in the info, hence the very
      // same object.
      EXPECT_EQ(delegate->info->objectForKey(UIImagePickerControllerOriginalImage), delegate->image);
    }
    EXPECT_FALSE(screen->modalViewController());
    // The modal link is already cut, but the picker is still sliding away; until viewDidDisappear
    // the chooser keeps itself, though it has forgotten its screen.
    ASSERT_TRUE(alive.lock());
    EXPECT_FALSE(alive.lock()->viewController());
    scope.runFor(0.5);  // slid away: the chooser let itself go
    EXPECT_FALSE(alive.lock());
  }
  EXPECT_EQ(library.questions, 2);
}

TEST_F(KNImagePickerControllerTest, AnAnswerAfterThePickerWentReachesNobody) {
  show();
  scope.runFor(0.5);
  ASSERT_TRUE(library.pending);
  // Without animation the picker disappears within this call, which ends the question and releases
  // the chooser with no need to run the clock.
  screen->dismissModalViewControllerAnimated(false);
  EXPECT_FALSE(alive.lock());
  EXPECT_FALSE(library.pending);  // the open question was dropped
  library.answer(writePicture("late.png"));
  EXPECT_FALSE(delegate->image);
  EXPECT_EQ(delegate->cancels, 0);
}

TEST_F(KNImagePickerControllerTest, WithoutALibraryNothingComesUp) {
  library.available = false;
  show();
  EXPECT_FALSE(screen->modalViewController());
  // The availability check returns before the chooser keeps itself, so it died when show()
  // returned.
  EXPECT_FALSE(alive.lock());
  EXPECT_EQ(library.questions, 0);
}

}  // namespace
