/*
 * Defines the set interface over a single table that maps each object to a count. Lookups go
 * through the table's find, and walks go through its entries, from which the iterator shows only
 * the object. Subclasses reach the same table to change it.
 */
#pragma once
// Distinct objects (by isEqual:/hash), kept in insertion order so walks are repeatable.

#include <initializer_list>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/Literal.h"
#include "platform/foundation/ObjectTable.h"
#include "platform/runtime/NSObject.h"

class NSArray;
class NSEnumerator;

class NSSet : public NSObject {
  BOPBOP_CLASS(NSSet, NSObject)

  NSSet() = default;
  explicit NSSet(const std::vector<id>& objects);
  static Ref<NSSet> set();
  static Ref<NSSet> setWithObjects(std::initializer_list<Literal> objects);
  static Ref<NSSet> setWithArray(const Ref<NSArray>& array);

  NSUInteger count() const noexcept { return table_.size(); }
  // Finds an equal object, not just the same pointer.
  bool containsObject(const id& object) const { return table_.find(object.get()) != nullptr; }
  id member(const id& object) const;  // the equal object the set holds
  id anyObject() const;
  Ref<NSArray> allObjects() const;
  Ref<NSEnumerator> objectEnumerator() const;
  bool isSubsetOfSet(const NSSet* other) const;
  bool intersectsSet(const NSSet* other) const;
  bool isEqualToSet(const NSSet* other) const;
  Ref<NSSet> setByAddingObject(const id& object) const;

  // Range-for gives the objects.
  class Iterator {
   public:
    using Inner = std::vector<ObjectTable<NSUInteger>::Entry>::const_iterator;
    // Wraps the position in the table's entry vector, so changing the set during a walk can
    // invalidate it.
    explicit Iterator(Inner inner) : inner_(inner) {}
    const id& operator*() const { return inner_->first; }
    Iterator& operator++() {
      ++inner_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return inner_ != other.inner_; }

   private:
    Inner inner_;
  };
  Iterator begin() const { return Iterator(table_.entries().begin()); }
  Iterator end() const { return Iterator(table_.entries().end()); }

  bool isEqual(const NSObject* other) const override;
  // Equal sets have equal counts, so they hash alike whatever their order. Different sets of one
  // size collide, and the hash of a set changes when its number of objects does.
  size_t hash() const override { return table_.size(); }
  std::string description() const override;
  id copy() const override;
  id mutableCopy() const override;

 protected:
  ObjectTable<NSUInteger> table_;  // each object with how often it was added (counted sets)
};
