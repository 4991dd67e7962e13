#include "gameplay/BBHAccelerometer.h"

#include <algorithm>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// The thresholds are single-precision numbers; samples are compared with them in double.
constexpr double kLeftShake = double(-0.8f);
constexpr double kRightShake = double(0.8f);
constexpr double kForwardShake = double(0.2f);

// The platform accelerometer needs an object as its delegate; this one speaks for the class.
class ClassDelegate : public NSObject, public UIAccelerometerDelegate {
 public:
  void accelerometerDidAccelerate(UIAccelerometer* accelerometer, UIAcceleration* acceleration) override {
    BBHAccelerometer::classAccelerometerDidAccelerate(accelerometer, acceleration);
  }
};

struct ClassState {
  std::vector<BBHAccelerometer*> instances;  // not held: an instance leaves when its owner lets it go
  int32_t dependenceCount = 0;
  Ref<ClassDelegate> delegate = makeRef<ClassDelegate>();
};

ClassState& classState() {
  // Never destroyed: instances still held at exit (by the application's last game) leave it then.
  static ClassState* state = new ClassState;  // main thread only
  return *state;
}

int32_t shakeTypeOf(const UIAcceleration& sample) {
  if (sample.x() < kLeftShake) return 2;
  if (sample.x() > kRightShake) return 1;
  if (sample.z() > kForwardShake) return 3;
  return 0;
}

}  // namespace

// ---- an instance ----

BBHAccelerometer::BBHAccelerometer(const id& gameController)
    : deviceAccel_(UIAccelerometer::sharedAccelerometer()), gameController_(gameController) {
  classState().instances.push_back(this);
  deviceAccel_->setUpdateInterval(kRestingInterval);
  deviceAccel_->setDelegate(classState().delegate);
}

BBHAccelerometer::~BBHAccelerometer() {
  std::erase(classState().instances, this);
  // Every instance hears the samples through the one delegate: only the last to go stops them.
  if (classState().instances.empty()) deviceAccel_->setDelegate(nullptr);
}

void BBHAccelerometer::setDelegate(BBHAccelerometerDelegate* delegate) {
  delegate_ = delegate;
  auto* object = dynamic_cast<NSObject*>(delegate);
  delegateObject_ = object;
  delegateIsObject_ = object != nullptr;
}

// The delegate, unless it is an object that is gone; `keptAlive` holds it through the report.
BBHAccelerometerDelegate* BBHAccelerometer::liveDelegate(id& keptAlive) const {
  if (!delegateIsObject_) return delegate_;
  keptAlive = delegateObject_.lock();
  return keptAlive ? delegate_ : nullptr;
}

double BBHAccelerometer::gameTime() const {
  const id controller = gameController_.lock();
  const auto* gameController = dynamic_cast<BBHGameController*>(controller.get());
  const Ref<BBHGame> game = gameController ? gameController->game() : nullptr;
  return game ? game->gameTime() : 0.0;
}

void BBHAccelerometer::accelerometerDidAccelerate(UIAccelerometer*, UIAcceleration* acceleration) {
  if (!acceleration) return;
  const int32_t shakeType = shakeTypeOf(*acceleration);
  if (shakeType == 0) return;
  const double time = gameTime();
  if (time - lastEvent_.timestamp < 0) return;  // a sample from before the last report
  const AccelEvent event{{float(acceleration->x()), float(acceleration->y()), float(acceleration->z())}, shakeType, time};
  id keptAlive;
  if (BBHAccelerometerDelegate* delegate = liveDelegate(keptAlive)) delegate->receiveNewShake(event);
  lastEvent_ = event;
}

// ---- the class ----

int32_t BBHAccelerometer::changeDependenceCount(int32_t change) {
  int32_t& count = classState().dependenceCount;
  change = std::clamp(change, -1, 1);
  if (change > 0) {
    if (++count == 1) UIAccelerometer::sharedAccelerometer()->setUpdateInterval(kAnsweringInterval);
  } else if (change < 0) {
    count = std::max(0, count - 1);
    if (count == 0) UIAccelerometer::sharedAccelerometer()->setUpdateInterval(kRestingInterval);
  }
  return count;
}

int32_t BBHAccelerometer::dependenceCount() { return classState().dependenceCount; }

void BBHAccelerometer::resetDependenceCount() { classState().dependenceCount = 0; }

std::vector<Ref<BBHAccelerometer>> BBHAccelerometer::instances() {
  return {classState().instances.begin(), classState().instances.end()};
}

void BBHAccelerometer::classAccelerometerDidAccelerate(UIAccelerometer* accelerometer, UIAcceleration* acceleration) {
  // Held for the round, so an instance let go by an earlier one's report still hears this sample.
  for (const Ref<BBHAccelerometer>& instance : instances()) instance->accelerometerDidAccelerate(accelerometer, acceleration);
}

BOPBOP_REGISTER(BBHAccelerometer) {
  using A = BBHAccelerometer;
  cls.classMethod<&A::changeDependenceCount>("changeDependenceCount:");
  cls.classMethod<&A::classAccelerometerDidAccelerate>("accelerometer:didAccelerate:");
  cls.method<&A::accelerometerDidAccelerate>("accelerometer:didAccelerate:");
}
