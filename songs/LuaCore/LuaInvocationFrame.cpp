/*
 * Lays a method's arguments and result out in one block, and supplies heap storage when a frame's
 * inline arrays are too small. A layout holds offsets only; each frame adds them to the base of
 * its own block.
 */
#include "songs/LuaCore/LuaInvocationFrame.h"

#include <algorithm>

#include "platform/runtime/TypeCode.h"

namespace {

constexpr size_t kSlotAlignment = alignof(std::max_align_t);

size_t slotSize(const std::string& type) {
  // At least a pointer, rounded up so that the next slot is aligned for any type: with 16-byte
  // alignment, 12 bytes take 16 and 20 take 32.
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
  // An object result lives in the frame's own id, so it takes no bytes here and its offset goes
  // unused.
  if (!layout.objectResult) layout.bytes += slotSize(layout.returnType);
  return layout;
}

unsigned char* LuaInvocationFrame::allocate() {
  const size_t byteSlots = (layout_.bytes + kSlotAlignment - 1) / kSlotAlignment;
  const size_t pointerSlots = (layout_.offsets.size() * sizeof(void*) + kSlotAlignment - 1) / kSlotAlignment;
  heap_ = std::make_unique<std::max_align_t[]>(byteSlots + pointerSlots);
  auto* bytes = reinterpret_cast<unsigned char*>(heap_.get());
  arguments_ = reinterpret_cast<void**>(bytes + byteSlots * kSlotAlignment);
  return bytes;
}

void LuaInvocationFrame::keep(id object) { kept_.push_back(std::move(object)); }
