#include "platform/runtime/Selector.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace {

struct SelectorTable {
  std::mutex mutex;
  // Nodes never move, so the string addresses stay valid for the life of the process.
  std::unordered_set<std::string> names;
};

SelectorTable& table() {
  static auto* shared = new SelectorTable;  // never destroyed: selectors outlive static teardown
  return *shared;
}

const std::string kEmpty;

}  // namespace

Selector::Selector(std::string_view name) {
  if (name.empty()) return;
  SelectorTable& shared = table();
  std::lock_guard<std::mutex> guard(shared.mutex);
  name_ = &*shared.names.emplace(name).first;
}

const std::string& Selector::name() const noexcept { return name_ ? *name_ : kEmpty; }

size_t Selector::argumentCount() const noexcept {
  return name_ ? size_t(std::count(name_->begin(), name_->end(), ':')) : 0;
}
