#pragma once
// The argument and result storage of one bridged call, laid out for a registered method: zeroed
// slots (so that an argument a script value does not fit stays zero or nil), on the stack unless
// the method takes many or large arguments.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/runtime/Class.h"

class LuaInvocationFrame {
 public:
  explicit LuaInvocationFrame(const Method& method);
  LuaInvocationFrame(const LuaInvocationFrame&) = delete;
  LuaInvocationFrame& operator=(const LuaInvocationFrame&) = delete;

  size_t argumentCount() const noexcept { return method_.argumentTypes.size(); }
  void* argument(size_t index) noexcept { return arguments_[index]; }
  // Keeps an object made for an argument alive until the call is over.
  void keep(id object);

  void invoke(NSObject* receiver) { method_.invoke(receiver, arguments_, result_); }
  // The result's bytes; an object or class result is an id.
  const void* result() const noexcept { return result_; }

 private:
  static constexpr size_t kInlineBytes = 256;
  static constexpr size_t kInlineArguments = 8;

  const Method& method_;
  alignas(std::max_align_t) unsigned char inline_[kInlineBytes];
  std::unique_ptr<std::max_align_t[]> heap_;
  void* inlineArguments_[kInlineArguments];
  std::vector<void*> manyArguments_;
  void** arguments_ = inlineArguments_;
  id objectResult_;
  void* result_ = nullptr;
  std::vector<id> kept_;
};
