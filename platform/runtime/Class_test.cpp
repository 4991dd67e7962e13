/*
 * Checks the runtime's reflection layer by registering a small class hierarchy and then reaching
 * it only through names, selectors and type encodings. The registration blocks turn C++ member
 * pointers into properties, methods and instance variables, and the tests look these up and
 * compare the result with a direct C++ call or a literal encoding string. The fixtures favour
 * cases where encoding or dispatch can go wrong: padded structures, custom getters, virtual
 * overrides, weak references and mismatched signatures. Tests build their own objects, so no
 * instance state passes between them, but the registered classes are shared and their names and
 * types are part of what is asserted.
 */
#include "platform/runtime/Class.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/runtime/CallSite.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/NSInvocation.h"
#include "platform/runtime/NSMethodSignature.h"

struct rtvec3_s {
  float x, y, z;
};
// The field types are listed in declaration order, because the encoding is checked as
// "{rtvec3_s=fff}" and sizes are worked out from that text. A list that drifts from the structure
// would describe a different layout from the one the compiler uses.
BOPBOP_STRUCT(rtvec3_s, float, float, float);

struct rtrgba_s {
  unsigned char r, g, b, a;
};
BOPBOP_STRUCT(rtrgba_s, unsigned char, unsigned char, unsigned char, unsigned char);

// Mixes a one-byte field, a double and a nested structure so that padding matters. With 8-byte
// alignment for double, tag sits at 0, value at 8 and at at 16, ending at 28, which rounds up to
// 32.
struct rtmixed_s {
  char tag;
  double value;
  rtvec3_s at;
};
BOPBOP_STRUCT(rtmixed_s, char, double, rtvec3_s);

namespace {

class RTShape : public NSObject {
  BOPBOP_CLASS(RTShape, NSObject)

  float alpha() const { return alpha_; }
  void setAlpha(float alpha) { alpha_ = alpha; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  rtvec3_s position() const { return position_; }
  void setPosition(rtvec3_s position) { position_ = position; }
  Ref<RTShape> parent() const { return parent_; }
  void setParent(Ref<RTShape> parent) { parent_ = std::move(parent); }
  // The trailing underscore is needed because template is a C++ keyword; the property still gets
  // the plain name, since registration takes it as a string. It shares parent_ with the parent
  // property, so setting one changes the other.
  Ref<RTShape> template_() const { return parent_; }
  void setTemplate(Ref<RTShape> shape) { parent_ = std::move(shape); }
  RTShape* delegate() const { return delegate_; }
  void setDelegate(RTShape* delegate) { delegate_ = delegate; }
  int count() const { return count_; }
  void setTheCount(int count) { count_ = count; }
  // Returns the untyped id, so its encoding is a bare "@" with no class name in quotes, unlike
  // parent. The matching setter drops its argument; only the pair's types matter to the attribute
  // test.
  id anything() const { return parent_; }
  void setAnything(id) {}

  double sumOfEveryScalar(char c, unsigned char uc, short s, unsigned short us, int i, unsigned u, long l,
                          unsigned long ul, long long q, unsigned long long uq, float f, double d, bool b) const {
    // The first operand is converted to double, so every later addition is done in double and the
    // 64-bit terms don't overflow an integer type. The flag adds 1000 rather than 1, which makes a
    // lost bool argument stand out in the total.
    return double(c) + uc + s + us + i + u + double(l) + double(ul) + double(q) + double(uq) + f + d + (b ? 1000 : 0);
  }
  rtvec3_s scaledBy(rtvec3_s v, float by) const { return {v.x * by, v.y * by, v.z * by}; }
  rtrgba_s inverted(rtrgba_s c) const { return {uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b), c.a}; }
  // Returns the receiver and not the argument, which lets a test tell an object result apart from
  // the object that was passed in.
  Ref<RTShape> adoptedBy(Ref<RTShape> parent) {
    parent_ = std::move(parent);
    return Ref<RTShape>(this);
  }
  void touch() { ++count_; }
  Selector echo(Selector selector) const { return selector; }
  Class* classOfObject(NSObject* object) const { return object ? object->objectClass() : nullptr; }
  const char* kind() const { return "shape"; }
  // Registered once, through the base class's member pointer. A call through such a pointer is
  // still virtual, so RTSquare's override is reached without a registration of its own.
  virtual const char* name() const { return "shape"; }
  static Ref<RTShape> shapeWithAlpha(float alpha) {
    auto shape = makeRef<RTShape>();
    shape->setAlpha(alpha);
    return shape;
  }
  static int instancesMade() { return 42; }

  int count_ = 0;
  // Public so that registration can take its member pointer. No accessor touches it; the
  // weak-reference test writes and reads it only through the instance variable named "owner".
  Weak<RTShape> owner_;

 private:
  // The starting value of 1 is asserted by the refused-invocation test as proof that the setter
  // never ran, so changing it means changing that test.
  float alpha_ = 1;
  bool hidden_ = false;
  rtvec3_s position_{};
  Ref<RTShape> parent_;
  RTShape* delegate_ = nullptr;
};

BOPBOP_REGISTER(RTShape) {
  cls.property<&RTShape::alpha, &RTShape::setAlpha>("alpha", {.ivar = "_alpha"});
  // Only the getter is overridden. The setter's selector still comes from the property name,
  // giving "setHidden:", and the selector "hidden" itself is not answered.
  cls.property<&RTShape::isHidden, &RTShape::setHidden>("hidden", {.getter = "isHidden"});
  cls.property<&RTShape::position, &RTShape::setPosition>("position");
  cls.property<&RTShape::parent, &RTShape::setParent>("parent");
  cls.property<&RTShape::template_, &RTShape::setTemplate>("template", {.storage = PropertyStorage::Copy});
  cls.property<&RTShape::delegate, &RTShape::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  // With no setter given the property is read-only and there is no "setCount:". The next
  // registration exposes the same field again as theCount, this time writable through an
  // explicitly named setter.
  cls.property<&RTShape::count>("count");
  cls.property<&RTShape::count, &RTShape::setTheCount>("theCount", {.setter = "setTheCount:"});
  cls.property<&RTShape::anything, &RTShape::setAnything>("anything");
  cls.method<&RTShape::sumOfEveryScalar>("sumOf:c:s:S:i:I:l:L:q:Q:f:d:B:");
  cls.method<&RTShape::scaledBy>("scaled:by:");
  cls.method<&RTShape::inverted>("inverted:");
  cls.method<&RTShape::adoptedBy>("adoptedBy:");
  cls.method<&RTShape::touch>("touch");
  cls.method<&RTShape::echo>("echo:");
  cls.method<&RTShape::classOfObject>("classOfObject:");
  cls.method<&RTShape::kind>("kind");
  cls.method<&RTShape::name>("name");
  // A lambda stands in for a member function here. Its first parameter receives the target and is
  // not counted as an explicit argument, so the signature is "i@:i" with a single int after self
  // and the selector.
  cls.method("twice:", [](RTShape* self, int value) { return self->count_ + 2 * value; });
  cls.classMethod<&RTShape::shapeWithAlpha>("shapeWithAlpha:");
  cls.classMethod<&RTShape::instancesMade>("instancesMade");
  cls.instanceVariable<&RTShape::count_>("count_");
  cls.instanceVariable<&RTShape::owner_>("owner");
}

class RTSquare : public RTShape {
  BOPBOP_CLASS(RTSquare, RTShape)
  const char* name() const override { return "square"; }
  float side() const { return 2; }
};

BOPBOP_REGISTER(RTSquare) { cls.property<&RTSquare::side>("side"); }

// Gives null both for an unknown class and for an unknown property, so a failed lookup ends in a
// failed assertion instead of a null dereference.
const Property* propertyOf(const char* className, const char* name) {
  Class* cls = NSClassFromString(className);
  return cls ? cls->property(name) : nullptr;
}

TEST(ClassTest, PropertyAttributeStrings) {
  struct Case {
    const char* name;
    const char* attributes;
  };
  // Each string starts with the type and then the flags: "&" for a strong object, "C" for copy,
  // "R" for read-only, "G" and "S" for custom accessor names and "V" for the backing variable. An
  // assigned object such as delegate carries no ownership flag at all.
  const Case cases[] = {
      {"alpha", "Tf,N,V_alpha"},
      {"hidden", "TB,N,GisHidden"},
      {"position", "T{rtvec3_s=fff},N"},
      {"parent", "T@\"RTShape\",&,N"},
      {"template", "T@\"RTShape\",C,N"},
      {"delegate", "T@\"RTShape\",N"},
      {"count", "Ti,R,N"},
      {"theCount", "Ti,N,SsetTheCount:"},
      {"anything", "T@,&,N"},
  };
  for (const Case& c : cases) {
    const Property* property = propertyOf("RTShape", c.name);
    ASSERT_TRUE(property) << c.name;
    EXPECT_EQ(property->attributes, c.attributes);
    // Checks the flag against the expected text, so the two can't disagree: count has ",R," in its
    // string and must be read-only, while theCount lacks it and must not be.
    EXPECT_EQ(property->readOnly(), std::strstr(c.attributes, ",R,") != nullptr) << c.name;
  }
  EXPECT_EQ(propertyOf("RTShape", "hidden")->getter.name(), "isHidden");
  EXPECT_EQ(propertyOf("RTShape", "hidden")->setter.name(), "setHidden:");
  EXPECT_EQ(propertyOf("RTSquare", "side")->attributes, "Tf,R,N");
  EXPECT_TRUE(propertyOf("RTSquare", "alpha")) << "properties are inherited";
  EXPECT_FALSE(propertyOf("RTShape", "side"));
}

TEST(ClassTest, ClassesByNameWithSuperclassAndMetaclass) {
  Class* square = NSClassFromString("RTSquare");
  ASSERT_EQ(square, RTSquare::staticClass());
  EXPECT_EQ(square->superclass(), RTShape::staticClass());
  EXPECT_EQ(square->superclass()->superclass(), NSObject::staticClass());
  EXPECT_EQ(NSObject::staticClass()->superclass(), nullptr);
  EXPECT_TRUE(square->metaclass()->isMetaclass());
  EXPECT_EQ(square->metaclass()->superclass(), RTShape::staticClass()->metaclass());
  EXPECT_FALSE(NSClassFromString("RTCircle"));
  id made = square->createInstance();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->className(), "RTSquare");
  EXPECT_TRUE(made->isKindOfClass(RTShape::staticClass()));
  EXPECT_FALSE(made->isMemberOfClass(RTShape::staticClass()));
  // The class of an instance is its class object, and the class of that object is the metaclass,
  // so two steps up from an instance must land where metaclass() points.
  EXPECT_EQ(made->objectClass()->objectClass(), square->metaclass());
}

TEST(ClassTest, RespondsToInstanceAndClassMethods) {
  auto square = makeRef<RTSquare>();
  EXPECT_TRUE(square->respondsToSelector("alpha"));
  EXPECT_TRUE(square->respondsToSelector("setAlpha:"));
  EXPECT_TRUE(square->respondsToSelector("isHidden"));
  EXPECT_FALSE(square->respondsToSelector("hidden")) << "a custom getter replaces the property name";
  EXPECT_FALSE(square->respondsToSelector("setCount:"));
  EXPECT_TRUE(square->respondsToSelector("respondsToSelector:"));
  // Class methods live on the metaclass, so an instance must not answer them. The checks on the
  // class object below cover the opposite direction, where instance methods such as "alpha" must
  // be refused.
  EXPECT_FALSE(square->respondsToSelector("shapeWithAlpha:"));
  Class* cls = RTSquare::staticClass();
  EXPECT_TRUE(cls->respondsToSelector("shapeWithAlpha:"));
  EXPECT_TRUE(cls->respondsToSelector("class")) << "class objects answer the root class's methods";
  EXPECT_FALSE(cls->respondsToSelector("alpha"));
}

TEST(ClassTest, MethodSignaturesCountSelfAndCmd) {
  auto shape = makeRef<RTShape>();
  struct Case {
    const char* selector;
    const char* types;
  };
  // In each string the return type comes first, then "@" for self and ":" for the selector, then
  // the explicit arguments. In the long case both long and long long are expected as "q", and
  // their unsigned forms as "Q", although the selector's own parts are named l and L.
  const Case cases[] = {
      {"alpha", "f@:"},
      {"setPosition:", "v@:{rtvec3_s=fff}"},
      {"sumOf:c:s:S:i:I:l:L:q:Q:f:d:B:", "d@:cCsSiIqQqQfdB"},
      {"adoptedBy:", "@@:@"},
      {"echo:", ":@::"},
      {"classOfObject:", "#@:@"},
      {"kind", "*@:"},
      {"twice:", "i@:i"},
  };
  for (const Case& c : cases) {
    auto signature = shape->methodSignatureForSelector(c.selector);
    ASSERT_TRUE(signature) << c.selector;
    // One colon in the selector means one explicit argument, and self and the selector add two
    // more: "alpha" gives 0 + 2 = 2 and "twice:" gives 1 + 2 = 3.
    EXPECT_EQ(signature->numberOfArguments(), Selector(c.selector).argumentCount() + 2);
    EXPECT_EQ(signature->getArgumentTypeAtIndex(0), "@");
    EXPECT_EQ(signature->getArgumentTypeAtIndex(1), ":");
    EXPECT_EQ(
        signature->methodReturnType() + signature->getArgumentTypeAtIndex(0) + signature->getArgumentTypeAtIndex(1) +
            [&] {
              std::string rest;
              for (size_t i = 2; i < signature->numberOfArguments(); ++i) rest += signature->getArgumentTypeAtIndex(i);
              return rest;
            }(),
        c.types);
    EXPECT_TRUE(signature->isEqual(NSMethodSignature::signatureWithObjCTypes(c.types).get())) << c.types;
  }
  EXPECT_FALSE(shape->methodSignatureForSelector("missing"));
  EXPECT_EQ(shape->methodSignatureForSelector("position")->methodReturnLength(), 12u);
}

TEST(ClassTest, EncodingSizesFollowTheCLayout) {
  EXPECT_EQ(TypeCode<rtmixed_s>::encoding(), "{rtmixed_s=cd{rtvec3_s=fff}}");
  EXPECT_EQ(TypeEncoding::sizeOf(TypeCode<rtmixed_s>::encoding()), sizeof(rtmixed_s));
  EXPECT_EQ(TypeEncoding::alignmentOf(TypeCode<rtmixed_s>::encoding()), alignof(rtmixed_s));
  EXPECT_EQ(TypeEncoding::sizeOf("{rgba_s=CCCC}"), 4u);
  EXPECT_EQ(TypeEncoding::sizeOf("[16f]"), 64u);
  // A union is as large as its largest member, so the double decides: 8 bytes, not the 9 that
  // adding the char would give.
  EXPECT_EQ(TypeEncoding::sizeOf("(u=cd)"), 8u);
  EXPECT_EQ(TypeEncoding::sizeOf("l"), 4u) << "l is 32-bit on the platform";
  // The quoted class name belongs to the object type, so "@" and the ten characters of the quoted
  // name are passed together and the result is the index of "i". In the next case the qualifier,
  // the pointer and the whole structure are consumed: 1 + 1 + 14 = 16.
  EXPECT_EQ(TypeEncoding::skip("@\"NSString\"i"), 11u);
  EXPECT_EQ(TypeEncoding::skip("r^{rtvec3_s=fff}@"), 16u);
  EXPECT_EQ(TypeCode<float*>::encoding(), "^f");
  EXPECT_EQ(TypeCode<void*>::encoding(), "^v");
}

// T must be exactly the type the signature names, because the invocation copies as many bytes as
// the encoding calls for. Passing an int literal where a double is expected would read beyond the
// value. The address of the local parameter is enough, as the bytes are copied before the call
// returns.
template <class T>
void setArgument(NSInvocation* invocation, size_t index, T value) {
  invocation->setArgumentAtIndex(&value, index);
}

TEST(ClassTest, InvocationCarriesEveryScalarType) {
  auto shape = makeRef<RTShape>();
  auto invocation =
      NSInvocation::invocationWithMethodSignature(shape->methodSignatureForSelector("sumOf:c:s:S:i:I:l:L:q:Q:f:d:B:"));
  invocation->setTarget(shape);
  invocation->setSelector("sumOf:c:s:S:i:I:l:L:q:Q:f:d:B:");
  // Explicit arguments start at 2. The values are negative, or too large for the signed type of
  // the same width, so a wrong sign extension or a truncation changes the sum; 1LL << 40 does the
  // same for a 64-bit value cut to 32 bits.
  setArgument<char>(invocation.get(), 2, -1);
  setArgument<unsigned char>(invocation.get(), 3, 200);
  setArgument<short>(invocation.get(), 4, -300);
  setArgument<unsigned short>(invocation.get(), 5, 60000);
  setArgument<int>(invocation.get(), 6, -70000);
  setArgument<unsigned>(invocation.get(), 7, 4000000000u);
  setArgument<long>(invocation.get(), 8, -5);
  setArgument<unsigned long>(invocation.get(), 9, 6);
  setArgument<long long>(invocation.get(), 10, 1LL << 40);
  setArgument<unsigned long long>(invocation.get(), 11, 1ULL << 41);
  setArgument<float>(invocation.get(), 12, 0.5f);
  setArgument<double>(invocation.get(), 13, 0.25);
  setArgument<bool>(invocation.get(), 14, true);
  ASSERT_TRUE(invocation->invoke());
  double result = 0;
  invocation->getReturnValue(&result);
  EXPECT_EQ(result, shape->sumOfEveryScalar(-1, 200, -300, 60000, -70000, 4000000000u, -5, 6, 1LL << 40, 1ULL << 41,
                                            0.5f, 0.25, true));
}

TEST(ClassTest, InvocationWithStructuresObjectsAndClassMethods) {
  auto shape = makeRef<RTShape>();
  auto scaled = NSInvocation::invocationWithMethodSignature(shape->methodSignatureForSelector("scaled:by:"));
  scaled->setSelector("scaled:by:");
  setArgument(scaled.get(), 2, rtvec3_s{1, 2, 3});
  setArgument(scaled.get(), 3, 2.0f);
  ASSERT_TRUE(scaled->invokeWithTarget(shape));
  rtvec3_s v{};
  scaled->getReturnValue(&v);
  EXPECT_EQ(v.z, 6.0f);

  auto parent = makeRef<RTShape>();
  auto adopt = NSInvocation::invocationWithMethodSignature(shape->methodSignatureForSelector("adoptedBy:"));
  adopt->setSelector("adoptedBy:");
  adopt->setObjectArgumentAtIndex(parent, 2);
  Weak<RTShape> watched = parent;
  // Drops the test's own reference, leaving the one the invocation took in
  // setObjectArgumentAtIndex. If only the raw pointer had been stored, the weak reference would
  // already be empty at the next check.
  parent = nullptr;
  EXPECT_TRUE(watched.lock()) << "the invocation keeps its object arguments";
  ASSERT_TRUE(adopt->invokeWithTarget(shape));
  EXPECT_EQ(adopt->returnObject().get(), shape.get());
  EXPECT_EQ(shape->parent(), watched.lock());

  Class* cls = RTShape::staticClass();
  auto make = NSInvocation::invocationWithMethodSignature(cls->methodSignatureForSelector("shapeWithAlpha:"));
  make->setSelector("shapeWithAlpha:");
  setArgument(make.get(), 2, 0.25f);
  // The class object itself is the target, and its method is found through the metaclass, so class
  // methods need no separate invocation path.
  ASSERT_TRUE(make->invokeWithTarget(id(cls)));
  auto made = castRef<RTShape>(make->returnObject());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->alpha(), 0.25f);
}

TEST(ClassTest, InvocationRefusesASignatureOfOtherTypes) {
  auto shape = makeRef<RTShape>();
  // The argument count and the void return both fit "setAlpha:", so only the argument type, double
  // against float, can cause the refusal. Reading the double's bytes as a float would otherwise
  // set a meaningless alpha.
  auto invocation = NSInvocation::invocationWithMethodSignature(NSMethodSignature::signatureWithObjCTypes("v@:d"));
  invocation->setSelector("setAlpha:");
  setArgument(invocation.get(), 2, 0.5);
  EXPECT_FALSE(invocation->invokeWithTarget(shape));
  EXPECT_EQ(shape->alpha(), 1.0f);
  invocation->setSelector("missing:");
  // invokeWithTarget stored the target even though the call was refused, so this plain invoke gets
  // past the target check and fails on the unknown selector instead.
  EXPECT_FALSE(invocation->invoke());
}

TEST(ClassTest, CallSitesDispatchThroughOverridesAndCheckTypes) {
  static CallSite<const char*()> name("name");
  static CallSite<int(int)> twice("twice:");
  static CallSite<float(int)> wrongTypes("twice:");
  static CallSite<rtrgba_s(rtrgba_s)> inverted("inverted:");
  auto shape = makeRef<RTShape>();
  auto square = makeRef<RTSquare>();
  // The receivers alternate on one static call site, so a method kept from the previous class
  // would show up as the wrong string.
  EXPECT_STREQ(name(shape.get()), "shape");
  EXPECT_STREQ(name(square.get()), "square");
  EXPECT_STREQ(name(shape.get()), "shape");
  shape->count_ = 1;
  EXPECT_EQ(twice(shape.get(), 20), 41);
  // The method returns int and this site expects float, so the call yields zero instead of
  // reinterpreted bits. A null receiver below gives the zero of the return type in the same way.
  EXPECT_EQ(wrongTypes(shape.get(), 20), 0.0f);
  EXPECT_EQ(twice(nullptr, 20), 0);
  rtrgba_s c = inverted(shape.get(), rtrgba_s{0, 10, 255, 7});
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 245);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 7);
}

TEST(ClassTest, PerformSelectorSendsObjects) {
  auto shape = makeRef<RTShape>();
  auto parent = makeRef<RTShape>();
  EXPECT_EQ(shape->performSelectorWithObject("adoptedBy:", parent).get(), shape.get());
  EXPECT_EQ(shape->parent(), parent);
  // A void method has no object to return, so the result is empty just as for a missing selector;
  // the counter going from 0 to 1 is what shows that the call took place.
  EXPECT_FALSE(shape->performSelector("touch"));
  EXPECT_EQ(shape->count(), 1);
  EXPECT_EQ(shape->performSelector("class").get(), RTShape::staticClass());
  EXPECT_FALSE(shape->performSelector("missing"));
}

TEST(ClassTest, InstanceVariablesByName) {
  const InstanceVariable* variable = RTSquare::staticClass()->instanceVariable("count_");
  ASSERT_TRUE(variable);
  EXPECT_EQ(variable->type, "i");
  auto square = makeRef<RTSquare>();
  int value = 9;
  // write takes an array of pointers to values, not the value's own address. For an object
  // variable the pointed-to value is a raw NSObject pointer, as in the weak test.
  void* slot[] = {&value};
  variable->write(square.get(), slot);
  int read = 0;
  variable->read(square.get(), &read);
  EXPECT_EQ(read, 9);
  EXPECT_EQ(square->count(), 9);
}

TEST(ClassTest, WeakInstanceVariablesReadNilOnceTheObjectGoes) {
  const InstanceVariable* variable = RTShape::staticClass()->instanceVariable("owner");
  ASSERT_TRUE(variable);
  EXPECT_EQ(variable->type, "@\"RTShape\"");
  auto shape = makeRef<RTShape>();
  auto owner = makeRef<RTShape>();
  NSObject* raw = owner.get();
  void* slot[] = {&raw};
  variable->write(shape.get(), slot);
  id read;
  variable->read(shape.get(), &read);
  EXPECT_EQ(read.get(), owner.get());
  // read holds a strong reference from the earlier read, so it must be cleared before owner;
  // otherwise the object would stay alive and the final read would still find it.
  read = nullptr;
  owner = nullptr;
  variable->read(shape.get(), &read);
  EXPECT_FALSE(read);
}

TEST(SelectorTest, InternedByName) {
  Selector a("tapWasHit:withMargin:");
  // Built at run time so that its characters are stored apart from the literal above; equality
  // therefore has to come from the name and not from a shared string address.
  Selector b(std::string("tapWasHit:") + "withMargin:");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.argumentCount(), 2u);
  EXPECT_FALSE(Selector());
  EXPECT_FALSE(Selector("") == a);
}

}  // namespace
