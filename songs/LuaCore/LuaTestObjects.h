#pragma once
// Small classes registered with the runtime for the script host's tests, and a bridged state
// that runs chunks and reports their errors.

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "platform/runtime/TypeCode.h"
#include "songs/LuaCore/lua_objc.h"

struct TestVec3 {
  float x, y, z;
};
BOPBOP_STRUCT(TestVec3, float, float, float);

// A view-like object with properties of the kinds the bridge converts.
class LuaTestView : public NSObject {
  BOPBOP_CLASS(LuaTestView, NSObject)

  float alpha() const { return alpha_; }
  void setAlpha(float alpha) { alpha_ = alpha; }
  Ref<NSString> title() const { return title_; }
  void setTitle(Ref<NSString> title) { title_ = std::move(title); }
  TestVec3 position() const { return position_; }
  void setPosition(TestVec3 position) { position_ = position; }
  Ref<LuaTestView> superview() const { return superview_; }
  void setSuperview(Ref<LuaTestView> superview) { superview_ = std::move(superview); }
  // A link the view does not own, as a controller or delegate is.
  Ref<LuaTestView> owner() const { return owner_.lock(); }
  void setOwner(Ref<LuaTestView> owner) { owner_ = owner; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  unsigned char level() const { return 200; }
  int tag() const { return tag_; }

  // Methods that record what they were given.
  void addAnimationForKey(id animation, Ref<NSString> key) {
    lastObject = std::move(animation);
    lastKey = std::move(key);
  }
  id echo(id object) { return object; }
  int truncated(int value) { return value; }
  unsigned unsignedTruncated(unsigned value) { return value; }
  signed char narrowed(signed char value) { return value; }
  double widened(double value) { return value; }
  long long bigNumber() { return -(1LL << 40); }
  unsigned long long bigUnsigned() { return 1ULL << 40; }
  void* pointerValue() { return this; }
  bool both(bool value) { return value; }
  // More arguments than a call frame keeps inline.
  Ref<NSString> listOf(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
    std::string digits;
    for (int digit : {a, b, c, d, e, f, g, h, i}) digits += std::to_string(digit);
    return NSString::stringWithUTF8String(digits);
  }
  TestVec3 scaledPosition(float factor) { return {position_.x * factor, position_.y * factor, position_.z * factor}; }
  void fail() { throw std::runtime_error("boom"); }
  // Runs the test's hook, from inside a bridged call.
  void step() {
    ++steps;
    if (onStep) onStep();
  }
  static Ref<LuaTestView> viewWithTag(int tag) {
    auto view = makeRef<LuaTestView>();
    view->tag_ = tag;
    return view;
  }

  id lastObject;
  Ref<NSString> lastKey;
  int steps = 0;
  std::function<void()> onStep;
  Ref<NSString> name_;  // reached as the instance variable "name"

 private:
  float alpha_ = 1;
  Ref<NSString> title_;
  TestVec3 position_{};
  Ref<LuaTestView> superview_;
  Weak<LuaTestView> owner_;
  bool hidden_ = false;
  int tag_ = 0;
};

// A class that restricted scripts must not reach.
class LuaTestVault : public NSObject {
  BOPBOP_CLASS(LuaTestVault, NSObject)
  static int opened;
  static void open() { ++opened; }
};

// A bridged state for one test.
class LuaTestState {
 public:
  explicit LuaTestState(LuaTrust trust = LuaTrust::Bundle) : L(lua_objc_init(trust)) {}
  ~LuaTestState() { lua_close(L); }
  LuaTestState(const LuaTestState&) = delete;
  LuaTestState& operator=(const LuaTestState&) = delete;

  // Runs the chunk; "" or the error message.
  std::string run(const std::string& chunk) {
    if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_objc_pcall(L, 0, 0) == 0) return "";
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    return message;
  }
  void setGlobalObject(const char* name, NSObject* object) {
    lua_objc_pushid(L, object);
    lua_setglobal(L, name);
  }

  lua_State* const L;
};
