#pragma once
// Opening a library at run time, for the heavy ones only some programs use (FFmpeg, SDL,
// OpenAL, ...): each failure is logged with what the program loses without it.
//   OnFirstUse<Library>: a table of its functions, loaded whole by the first shared() call.
//   BOPBOP_LIBRARY_FUNCTIONS(LIST): a table's pointer members and forEachFunction(), from an
//     X-macro list of the functions.
//   open(), find(): one library, one function.

#include <array>
#include <atomic>
#include <cstddef>
#include <span>

namespace shared_library {

// The handle, or nil when the library cannot be loaded.
void* open(const char* soname, const char* loss);
// The function from the first of the handles that has it, or nil when none does.
void* findSymbol(std::span<void* const> handles, const char* library, const char* name, const char* loss);

template <class Pointer>
bool find(std::span<void* const> handles, const char* library, const char* name, const char* loss, Pointer& pointer) {
  void* symbol = findSymbol(handles, library, name, loss);
  if (symbol) pointer = reinterpret_cast<Pointer>(symbol);
  return symbol != nullptr;
}

// The table of Library's functions, loaded once, by the first shared() call. Library gives:
//   using Table = ...;       a struct of function pointers with forEachFunction(visit)
//   kName                    the library's name in the log
//   kSonames                 an array of sonames, each after those it needs
//   kLoss                    what the program loses without it
//   prepare(Table&)          optional: run once all is found, before anyone sees the table
template <class Library>
class OnFirstUse {
 public:
  using Table = typename Library::Table;

  // Nil, logged once, when a library or one of its functions cannot be found.
  static const Table* shared() {
    static const Table* table = load();
    return table;
  }
  // Nil until shared() has loaded it.
  static const Table* ifLoaded() { return loaded_.load(std::memory_order_acquire); }

 private:
  static const Table* load() {
    static Table table;
    std::array<void*, std::size(Library::kSonames)> handles{};
    for (std::size_t i = 0; i < handles.size(); ++i) {
      handles[i] = open(Library::kSonames[i], Library::kLoss);
      if (!handles[i]) return nullptr;
    }
    // Every missing function is logged, not only the first.
    bool complete = true;
    table.forEachFunction([&](const char* name, auto& pointer) {
      complete = find(handles, Library::kName, name, Library::kLoss, pointer) && complete;
    });
    if (!complete) return nullptr;
    if constexpr (requires { Library::prepare(table); }) Library::prepare(table);
    loaded_.store(&table, std::memory_order_release);
    return &table;
  }

  static inline std::atomic<const Table*> loaded_{nullptr};
};

}  // namespace shared_library

// Inside a table's struct: a pointer member typed as each function of LIST, and
// forEachFunction(visit), which calls visit("name", member) for each.
#define BOPBOP_LIBRARY_FUNCTIONS(LIST) \
  LIST(BOPBOP_LIBRARY_POINTER)         \
  template <class Visit>               \
  void forEachFunction(Visit&& visit) { LIST(BOPBOP_LIBRARY_VISIT) }
#define BOPBOP_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;
#define BOPBOP_LIBRARY_VISIT(name) visit(#name, name);
