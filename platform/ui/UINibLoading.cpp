/*
 * Builds objects from a property list and connects them to an owner. One pass makes the objects
 * and a second sets their properties and nests their views, so an entry may name one that comes
 * later in the file. Outlets and actions are then checked and queued, and they are connected when
 * the whole file has passed. The steps return false on failure and leave the first reason in a
 * shared record, which the public loader turns into an NSError. On success the caller gets the
 * objects that were not placed in another view.
 */
#include "platform/ui/UINibLoading.h"

// The file's keys:
//   "type": "nib"
//   "objects": [{"id", "class", "frame": [x, y, w, h], "properties": {key: value}, "subviews": [id]}]
//   "outlets": [{"source", "key", "destination"}]          ("owner" names the owner)
//   "actions": [{"source", "target", "selector", "events"}]  (events: control event bits, default
//               touch up inside)
// Property values by the property's type: colours as lists of 3 or 4 numbers from 0 to 1, rects
// as 4 numbers, points and sizes as 2, fonts as {"name", "size"} or {"bold", "size"}, images by
// file name, numbers and strings as they are. A button's "titles", "titleColors", "images" and
// "backgroundImages" take a dictionary of state ("normal", "highlighted", "disabled",
// "selected") to value.
//
// Sections: errors; values; making objects; the load.

#include <map>
#include <set>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSValue.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImage+Named.h"

namespace {

// Reserved: make() refuses an object with this id, so the name can mean just the owner in a
// connection.
constexpr const char* kOwnerID = "owner";

// ---- errors ----

// What went wrong, naming the file, the object and the key; set once, at the first failure.
struct Failure {
  // Empty means that nothing has failed yet.
  std::string message;
  // Returns false so that a caller can record the reason and leave in one statement. A bad frame
  // on "ok" in Main.xib reads: Main.xib: object "ok", key "frame": not four numbers.
  bool fail(const std::string& file, const std::string& object, const std::string& key, const std::string& why) {
    if (message.empty()) message = file + ": object \"" + object + "\", key \"" + key + "\": " + why;
    return false;
  }
};

// ---- values ----

template <class T>
Ref<T> as(const id& value) {
  return castRef<T>(value);
}

// A missing key and a value of another kind both come back as an empty string, so callers test for
// empty to catch either.
std::string text(const id& value) {
  const Ref<NSString> string = as<NSString>(value);
  return string ? string->UTF8String() : std::string();
}

// A list of `count` numbers (or, for colours, 3 or 4), else empty.
std::vector<CGFloat> numbers(const id& value, size_t least, size_t most) {
  const Ref<NSArray> list = as<NSArray>(value);
  // Empty is the failure result, so least must be at least 1 for callers to tell the two apart. A
  // single item that is not a number rejects the whole list.
  if (!list || list->count() < least || list->count() > most) return {};
  std::vector<CGFloat> result;
  for (const id& item : *list) {
    const Ref<NSNumber> number = as<NSNumber>(item);
    if (!number) return {};
    result.push_back(CGFloat(number->doubleValue()));
  }
  return result;
}

Ref<UIColor> colorFrom(const id& value) {
  const std::vector<CGFloat> parts = numbers(value, 3, 4);
  if (parts.empty()) return nullptr;
  for (const CGFloat part : parts) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(part >= 0 && part <= 1)) return nullptr;
  }
  // Three numbers mean an opaque colour: [1, 0, 0] becomes red with alpha 1.
  return UIColor::colorWithRedGreenBlueAlpha(parts[0], parts[1], parts[2], parts.size() == 4 ? parts[3] : 1);
}

Ref<UIFont> fontFrom(const id& value) {
  const Ref<NSDictionary> description = as<NSDictionary>(value);
  const Ref<NSNumber> size = description ? as<NSNumber>(description->objectForKey("size")) : nullptr;
  // The size is required and must be above zero. Passing this test also proves that description is
  // not nil, which the lookups below rely on.
  if (!size || !(size->doubleValue() > 0)) return nullptr;
  const CGFloat points = CGFloat(size->doubleValue());
  // A name wins over "bold"; with neither, the plain system font is used.
  if (const Ref<NSString> name = as<NSString>(description->objectForKey("name"))) {
    return UIFont::fontWithNameSize(name->UTF8String(), points);
  }
  const Ref<NSNumber> bold = as<NSNumber>(description->objectForKey("bold"));
  return bold && bold->boolValue() ? UIFont::boldSystemFontOfSize(points) : UIFont::systemFontOfSize(points);
}

// The value the setter takes, by its type code; nil when the file's value does not fit.
id convert(const std::string& type, const id& value) {
  // There are three outcomes. Nil means the value does not fit and fails the load, an object is
  // the value to set, and NSNull means the value is accepted but the property is to be cleared.
  // Callers must turn NSNull into nil before setting.
  if (type == "@\"UIColor\"") return colorFrom(value);
  if (type == "@\"UIFont\"") return fontFrom(value);
  if (type == "@\"UIImage\"") {
    if (!as<NSString>(value)) return nullptr;
    const Ref<UIImage> image = imageNamed(text(value));
    return image ? id(image) : id(NSNull::null());  // a missing picture leaves the view empty
  }
  if (type == "@\"NSString\"") return as<NSString>(value);
  if (type.rfind("{CGRect=", 0) == 0) {
    const std::vector<CGFloat> parts = numbers(value, 4, 4);
    return parts.empty() ? nullptr : NSValue::valueWithValue(CGRectMake(parts[0], parts[1], parts[2], parts[3]));
  }
  if (type.rfind("{CGPoint=", 0) == 0 || type.rfind("{CGSize=", 0) == 0) {
    const std::vector<CGFloat> parts = numbers(value, 2, 2);
    if (parts.empty()) return nullptr;
    // Index 3 is the first letter after "{CG": P for CGPoint, S for CGSize.
    return type[3] == 'P' ? NSValue::valueWithValue(CGPoint{parts[0], parts[1]})
                          : NSValue::valueWithValue(CGSize{parts[0], parts[1]});
  }
  // Structs other than the three above have no form in the file. This test must precede the scalar
  // one, which would otherwise take them for numbers.
  if (type.empty() || type[0] == '{') return nullptr;
  if (type[0] != '@') return as<NSNumber>(value);  // scalars
  // Other object types, plain id among them, get the file's value as it is.
  return value;
}

// The flag is needed because the normal state is itself 0, the same as the result for an unknown
// name.
uint32_t stateNamed(const std::string& name, bool& known) {
  known = true;
  if (name == "normal") return UIControlStateNormal;
  if (name == "highlighted") return UIControlStateHighlighted;
  if (name == "disabled") return UIControlStateDisabled;
  if (name == "selected") return UIControlStateSelected;
  known = false;
  return 0;
}

// A button's per-state values ("titles"...): a dictionary of state to value.
bool isButtonStateKey(const std::string& key, std::string* valueType) {
  // For another key valueType is left untouched and the caller treats the key as an ordinary
  // property.
  static const std::map<std::string, std::string> kinds = {
      {"titles", "@\"NSString\""}, {"titleColors", "@\"UIColor\""}, {"images", "@\"UIImage\""},
      {"backgroundImages", "@\"UIImage\""}};
  const auto kind = kinds.find(key);
  if (kind == kinds.end()) return false;
  *valueType = kind->second;
  return true;
}

// Expects a value already converted to the key's kind; nil clears it for that state.
void setButtonState(UIButton& button, const std::string& key, const id& value, uint32_t state) {
  if (key == "titles") button.setTitleForState(castRef<NSString>(value), state);
  if (key == "titleColors") button.setTitleColorForState(castRef<UIColor>(value), state);
  if (key == "images") button.setImageForState(castRef<UIImage>(value), state);
  if (key == "backgroundImages") button.setBackgroundImageForState(castRef<UIImage>(value), state);
}

// The type a key of the object is set with, or empty when the object has no such key.
std::string typeOfKey(const NSObject& object, const std::string& key) {
  // Looks for a declared property, then a setter method with one argument, then an instance
  // variable. A read-only property does not end the search, since a setter or variable of that
  // name may still take the value.
  const Class* cls = object.objectClass();
  if (const Property* property = cls->property(key); property && !property->readOnly()) return property->type;
  const Method* method = key.empty() ? nullptr : cls->instanceMethod(Selector(runtime_detail::setterName(key)));
  if (method && method->argumentTypes.size() == 1) {
    return method->argumentTypes[0];
  }
  if (const InstanceVariable* variable = cls->instanceVariable(key)) return variable->type;
  return {};
}

// ---- making objects ----

id makeObject(Class* cls, CGRect frame) {
  // Only views have a frame; for other classes the one given is dropped.
  if (!cls->isSubclassOfClass(UIView::staticClass())) return cls->createInstance();
  // A view class making itself with a frame says so with a class "initWithFrame:"; one that
  // does not is made by init and framed.
  static const CallSite<Ref<UIView>(CGRect)> initWithFrame("initWithFrame:");
  // Asking the metaclass finds class methods, including inherited ones.
  if (cls->metaclass()->instancesRespondToSelector(initWithFrame.selector())) {
    const Ref<UIView> view = initWithFrame(cls, frame);
    // An inherited "initWithFrame:" may make an object of the class that declared it. Such a view
    // is discarded, and the right class is made below.
    if (view && view->objectClass() == cls) return view;
  }
  const Ref<UIView> view = castRef<UIView>(cls->createInstance());
  if (view) view->setFrame(frame);
  return view;
}

// ---- the load ----

class NibLoad {
 public:
  // Good for one run: the tables fill up during the load, so a second run of the same file would
  // find its ids repeated.
  NibLoad(std::string file, id owner) : file_(std::move(file)), owner_(std::move(owner)) {}

  const std::string& failure() const { return failure_.message; }

  // The order of the conditions matters: connections look objects up by name, so build() must have
  // filled the table first, and the first false stops the rest.
  Ref<NSArray> run(const Ref<NSDictionary>& root) {
    std::vector<Outlet> outlets;
    std::vector<Action> actions;
    if (!build(root) ||
        !collect(root, "outlets", [&](const Ref<NSDictionary>& entry) { return outlet(entry, outlets); }) ||
        !collect(root, "actions", [&](const Ref<NSDictionary>& entry) { return action(entry, actions); })) {
      return nullptr;
    }
    // Connections are checked whole before any is made, so a failure leaves the owner as it was.
    for (const Outlet& link : outlets) link.source->setValueForKey(link.destination, link.key);
    for (const Action& link : actions) link.control->addTargetActionForControlEvents(link.target, link.selector, link.events);
    // Sent after outlets and actions are connected, so an object can use its outlets in
    // awakeFromNib. The owner is not in this list and does not get the call from here.
    static const CallSite<void()> awakeFromNib("awakeFromNib");
    for (const auto& [name, object] : order_) {
      if (object->respondsToSelector(awakeFromNib.selector())) awakeFromNib(object.get());
    }
    // Placed views are held by their superviews, so the caller needs to keep just the rest. If
    // view "v" lists "b" as a subview and "c" stands alone, the result is v and c, in file order.
    std::vector<id> topLevel;
    for (const auto& [name, object] : order_) {
      if (!placed_.count(name)) topLevel.push_back(object);
    }
    return makeRef<NSArray>(std::move(topLevel));
  }

 private:
  // The objects, their values and their view trees.
  bool build(const Ref<NSDictionary>& root) {
    // A file that could not be read arrives here as nil, so it is reported like other failures.
    if (!root) return fail("", "", "no such interface file, or not a property list");
    if (text(root->objectForKey("type")) != "nib") return fail("", "type", "not an interface file");
    const Ref<NSArray> objects = as<NSArray>(root->objectForKey("objects"));
    if (!objects) return fail("", "objects", "missing");
    for (const id& entry : *objects) {
      if (!make(as<NSDictionary>(entry))) return false;
    }
    // Second pass: a view at the start of the list can name subviews further down because they
    // have all been made by now.
    for (const id& entry : *objects) {
      if (!configure(as<NSDictionary>(entry))) return false;
    }
    return true;
  }

  // A checked connection waiting to be made. Both ends are held until then.
  struct Outlet {
    id source;
    std::string key;
    id destination;
  };
  struct Action {
    Ref<UIControl> control;
    id target;
    Selector selector;
    uint32_t events;
  };

  bool fail(const std::string& object, const std::string& key, const std::string& why) {
    return failure_.fail(file_, object, key, why);
  }

  // An absent list is fine and counts as empty, but a value of the wrong kind fails the load. The
  // callback must record its own failure before it returns false.
  template <class Each>
  bool collect(const Ref<NSDictionary>& root, const char* listKey, Each each) {
    const id value = root->objectForKey(listKey);
    if (!value) return true;
    const Ref<NSArray> list = as<NSArray>(value);
    if (!list) return fail("", listKey, "not a list");
    for (const id& entry : *list) {
      const Ref<NSDictionary> dictionary = as<NSDictionary>(entry);
      if (!dictionary) return fail("", listKey, "an entry is not a dictionary");
      if (!each(dictionary)) return false;
    }
    return true;
  }

  bool make(const Ref<NSDictionary>& entry) {
    if (!entry) return fail("", "objects", "an entry is not a dictionary");
    const std::string name = text(entry->objectForKey("id"));
    // Ids must be unique, since subviews and connections refer to objects by them and the table
    // would overwrite the earlier object.
    if (name.empty() || name == kOwnerID || objects_.count(name)) return fail(name, "id", "missing or repeated");
    const std::string className = text(entry->objectForKey("class"));
    Class* cls = NSClassFromString(className);
    if (!cls || cls->isMetaclass()) return fail(name, "class", "unknown class \"" + className + "\"");
    // Without a "frame" a view starts with the zero rect; a later property may still size it.
    CGRect frame{};
    if (const id value = entry->objectForKey("frame")) {
      const std::vector<CGFloat> parts = numbers(value, 4, 4);
      if (parts.empty()) return fail(name, "frame", "not four numbers");
      frame = CGRectMake(parts[0], parts[1], parts[2], parts[3]);
    }
    const id object = makeObject(cls, frame);
    if (!object) return fail(name, "class", "\"" + className + "\" cannot be made");
    // The map serves lookups by name; the list keeps the file's order, which a sorted map loses.
    objects_[name] = object;
    order_.emplace_back(name, object);
    return true;
  }

  // Runs after make() has accepted all entries, so the entry is a dictionary and its id is in the
  // table.
  bool configure(const Ref<NSDictionary>& entry) {
    const std::string name = text(entry->objectForKey("id"));
    const id object = objects_[name];
    if (const id value = entry->objectForKey("properties")) {
      const Ref<NSDictionary> properties = as<NSDictionary>(value);
      if (!properties) return fail(name, "properties", "not a dictionary");
      for (const auto& [key, propertyValue] : *properties) {
        if (!setProperty(name, object, text(key), propertyValue)) return false;
      }
    }
    if (const id value = entry->objectForKey("subviews")) {
      const Ref<NSArray> subviews = as<NSArray>(value);
      const Ref<UIView> parent = castRef<UIView>(object);
      if (!subviews || !parent) return fail(name, "subviews", "not a view with a list of views");
      // Views are added in list order, so a later one lies in front of an earlier one.
      for (const id& childName : *subviews) {
        const std::string child = text(childName);
        // The count comes first because indexing the map with an unknown name would insert an
        // empty entry.
        const Ref<UIView> view = objects_.count(child) ? castRef<UIView>(objects_[child]) : nullptr;
        // addSubview quietly refuses a view that holds its parent; the load must not go on without it.
        if (!view || placed_.count(child) || parent->isDescendantOfView(view.get())) return fail(name, "subviews", "\"" + child + "\" is not a free view");
        parent->addSubview(view);
        // The mark does two jobs: it stops a second parent from taking the view, and it keeps the
        // view out of the top-level result.
        placed_.insert(child);
      }
    }
    return true;
  }

  bool setProperty(const std::string& name, const id& object, const std::string& key, const id& value) {
    std::string type;
    // Tried before the ordinary lookup, since keys such as "titles" stand for a setter that also
    // takes a state and have no single property type. On other classes they are looked up as
    // usual.
    if (auto* button = dynamic_cast<UIButton*>(object.get()); button && isButtonStateKey(key, &type)) {
      const Ref<NSDictionary> states = as<NSDictionary>(value);
      if (!states) return fail(name, key, "not a dictionary of states");
      for (const auto& [stateName, stateValue] : *states) {
        bool known = false;
        const uint32_t state = stateNamed(text(stateName), known);
        if (!known) return fail(name, key, "unknown state \"" + text(stateName) + "\"");
        id converted = convert(type, stateValue);
        if (!converted) return fail(name, key, "wrong kind of value");
        if (converted == id(NSNull::null())) converted = nullptr;
        setButtonState(*button, key, converted, state);
      }
      return true;
    }
    type = typeOfKey(*object, key);
    if (type.empty()) return fail(name, key, "no such key on " + object->className());
    id converted = convert(type, value);
    if (!converted) return fail(name, key, "wrong kind of value");
    // A picture that was not found ends up here and sets the property to nil, so the load goes on.
    if (converted == id(NSNull::null())) converted = nullptr;
    object->setValueForKey(converted, key);
    return true;
  }

  id resolve(const std::string& name) {
    // With a nil owner this gives nil, so a file that connects to "owner" then fails with "no such
    // object".
    if (name == kOwnerID) return owner_;
    const auto found = objects_.find(name);
    return found == objects_.end() ? nullptr : found->second;
  }

  // Checks and queues without touching the source.
  bool outlet(const Ref<NSDictionary>& entry, std::vector<Outlet>& outlets) {
    const std::string sourceName = text(entry->objectForKey("source")), key = text(entry->objectForKey("key"));
    const std::string destinationName = text(entry->objectForKey("destination"));
    const id source = resolve(sourceName), destination = resolve(destinationName);
    if (!source) return fail(sourceName, key, "no such object");
    if (!destination) return fail(destinationName, key, "no such object");
    const std::string type = typeOfKey(*source, key);
    // Outlets hold objects, so the key's type code must begin with @: "@\"UIButton\"" passes,
    // while a number such as "i" is refused.
    if (key.empty() || type.empty() || type[0] != '@') return fail(sourceName, key, "no such outlet on " + source->className());
    outlets.push_back({source, key, destination});
    return true;
  }

  // The selector is checked against the target now, so a misspelt one fails the load instead of
  // the first press.
  bool action(const Ref<NSDictionary>& entry, std::vector<Action>& actions) {
    const std::string sourceName = text(entry->objectForKey("source")), selector = text(entry->objectForKey("selector"));
    const Ref<UIControl> control = castRef<UIControl>(resolve(sourceName));
    if (!control) return fail(sourceName, selector, "actions come only from controls");
    const std::string targetName = text(entry->objectForKey("target"));
    const id target = resolve(targetName);
    if (!target) return fail(targetName, selector, "no such object");
    if (selector.empty() || !target->respondsToSelector(Selector(selector))) {
      return fail(targetName, selector, target->className() + " does not answer it");
    }
    // A number in "events" replaces the default rather than adding to it; a missing value or one
    // of another kind leaves touch up inside.
    uint32_t events = UIControlEventTouchUpInside;
    if (const Ref<NSNumber> number = as<NSNumber>(entry->objectForKey("events"))) events = number->unsignedIntValue();
    actions.push_back({control, target, Selector(selector), events});
    return true;
  }

  std::string file_;
  id owner_;
  Failure failure_;
  std::map<std::string, id> objects_;
  std::vector<std::pair<std::string, id>> order_;
  std::set<std::string> placed_;
};

}  // namespace

Ref<NSArray> loadNibFile(const std::string& path, const id& owner, Ref<NSError>* error) {
  // Messages give the file name without its folders: "ui/Main.xib" becomes "Main.xib". With no
  // slash, npos + 1 wraps to 0 and the whole path is kept.
  const std::string file = path.substr(path.find_last_of('/') + 1);
  NibLoad load(file, owner);
  if (Ref<NSArray> objects = load.run(PropertyListFile::dictionaryWithContentsOfFile(path))) return objects;
  // The error is written on failure alone, and a caller that does not want it may pass null.
  if (error) {
    *error = NSError::errorWithDomainCodeUserInfo(
        kNibErrorDomain, 1,
        NSDictionary::dictionaryWithObjectForKey(NSString::stringWithUTF8String(load.failure()),
                                                 NSString::stringWithUTF8String(NSLocalizedDescriptionKey)));
  }
  return nullptr;
}

Ref<NSArray> loadNibNamed(const Ref<NSBundle>& bundle, const std::string& name, const id& owner, Ref<NSError>* error) {
  Ref<NSString> path;
  // "xib" is tried before "nib". With no bundle or no match, the bare name with ".xib" is loaded
  // as a path, so a missing file goes through the same error reporting, with its name in the
  // message.
  if (bundle) {
    path = bundle->pathForResourceOfType(name, "xib");
    if (!path) path = bundle->pathForResourceOfType(name, "nib");
  }
  return loadNibFile(path ? path->UTF8String() : name + ".xib", owner, error);
}
