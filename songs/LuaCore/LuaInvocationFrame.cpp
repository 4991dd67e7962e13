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

}  // namespace

LuaCallLayout LuaCallLayout::of(const Method& method) {
  LuaCallLayout layout;
  layout.method = &method;
  for (const std::string& type : method.argumentTypes) {
    layout.argumentTypes.emplace_back(TypeEncoding::withoutQualifiers(type));
    layout.offsets.push_back(layout.bytes);
    layout.bytes += slotSize(type);
  }
  layout.returnType = TypeEncoding::withoutQualifiers(method.returnType);
  layout.objectResult = !layout.returnType.empty() && (layout.returnType[0] == '@' || layout.returnType[0] == '#');
  layout.resultOffset = layout.bytes;
  if (!layout.objectResult) layout.bytes += slotSize(layout.returnType);
  return layout;
}

LuaInvocationFrame::LuaInvocationFrame(const LuaCallLayout& layout) : layout_(layout) {
  unsigned char* bytes = inline_;
  if (layout.bytes > kInlineBytes) {
    heap_ = std::make_unique<std::max_align_t[]>((layout.bytes + kSlotAlignment - 1) / kSlotAlignment);
    bytes = reinterpret_cast<unsigned char*>(heap_.get());
  }
  std::memset(bytes, 0, layout.bytes);
  size_t count = layout.offsets.size();
  if (count > kInlineArguments) {
    manyArguments_.resize(count);
    arguments_ = manyArguments_.data();
  }
  for (size_t i = 0; i < count; ++i) arguments_[i] = bytes + layout.offsets[i];
  result_ = layout.objectResult ? static_cast<void*>(&objectResult_) : static_cast<void*>(bytes + layout.resultOffset);
}

void LuaInvocationFrame::keep(id object) { kept_.push_back(std::move(object)); }
