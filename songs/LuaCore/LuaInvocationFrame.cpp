#include "songs/LuaCore/LuaInvocationFrame.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/TypeCode.h"

namespace {

constexpr size_t kSlotAlignment = alignof(std::max_align_t);

size_t slotSize(const std::string& type) {
  size_t size = std::max(TypeEncoding::sizeOf(type), sizeof(void*));
  return (size + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment;
}

bool isObjectType(const std::string& type) {
  std::string_view bare = TypeEncoding::withoutQualifiers(type);
  return !bare.empty() && (bare[0] == '@' || bare[0] == '#');
}

}  // namespace

LuaInvocationFrame::LuaInvocationFrame(const Method& method) : method_(method) {
  const std::vector<std::string>& types = method.argumentTypes;
  bool objectResult = isObjectType(method.returnType);
  size_t total = objectResult ? 0 : slotSize(method.returnType);
  for (const std::string& type : types) total += slotSize(type);

  unsigned char* bytes = inline_;
  if (total > kInlineBytes) {
    heap_ = std::make_unique<std::max_align_t[]>((total + kSlotAlignment - 1) / kSlotAlignment);
    bytes = reinterpret_cast<unsigned char*>(heap_.get());
  }
  std::memset(bytes, 0, total);
  if (types.size() > kInlineArguments) {
    manyArguments_.resize(types.size());
    arguments_ = manyArguments_.data();
  }
  size_t offset = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    arguments_[i] = bytes + offset;
    offset += slotSize(types[i]);
  }
  result_ = objectResult ? static_cast<void*>(&objectResult_) : static_cast<void*>(bytes + offset);
}

void LuaInvocationFrame::keep(id object) { kept_.push_back(std::move(object)); }
