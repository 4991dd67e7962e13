#pragma once
// The argument and result storage of one bridged call, laid out for a registered method: zeroed
// slots (so that an argument a script value does not fit stays zero or nil), on the stack unless
// the method takes many or large arguments.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Class.h"

// Where a method's arguments and result sit in a frame, worked out once per method.
struct LuaCallLayout {
  const Method* method = nullptr;
  std::vector<std::string> argumentTypes;  // without qualifiers
  std::string returnType;                  // without qualifiers
  std::vector<size_t> offsets;             // of each argument
  size_t resultOffset = 0;                 // of the result, unless it is an object
  size_t bytes = 0;
  bool objectResult = false;

  static LuaCallLayout of(const Method& method);
};

class LuaInvocationFrame {
 public:
  explicit LuaInvocationFrame(const LuaCallLayout& layout) : layout_(layout) {
    const size_t count = layout.offsets.size();
    unsigned char* bytes = layout.bytes > kInlineBytes || count > kInlineArguments ? allocate() : inline_;
    std::memset(bytes, 0, layout.bytes);
    for (size_t i = 0; i < count; ++i) arguments_[i] = bytes + layout.offsets[i];
    result_ = layout.objectResult ? static_cast<void*>(&objectResult_) : bytes + layout.resultOffset;
  }
  LuaInvocationFrame(const LuaInvocationFrame&) = delete;
  LuaInvocationFrame& operator=(const LuaInvocationFrame&) = delete;

  size_t argumentCount() const noexcept { return layout_.offsets.size(); }
  void* argument(size_t index) noexcept { return arguments_[index]; }
  // Keeps an object made for an argument alive until the call is over.
  void keep(id object);

  void invoke(NSObject* receiver) { layout_.method->invoke(receiver, arguments_, result_); }
  // The result's bytes; an object or class result is an id.
  const void* result() const noexcept { return result_; }

 private:
  static constexpr size_t kInlineBytes = 256;
  static constexpr size_t kInlineArguments = 8;

  // Storage for a frame too large for the inline one: its bytes, then its argument pointers.
  unsigned char* allocate();

  const LuaCallLayout& layout_;
  alignas(std::max_align_t) unsigned char inline_[kInlineBytes];
  void* inlineArguments_[kInlineArguments];
  std::unique_ptr<std::max_align_t[]> heap_;
  void** arguments_ = inlineArguments_;
  id objectResult_;
  void* result_ = nullptr;
  std::vector<id> kept_;
};
