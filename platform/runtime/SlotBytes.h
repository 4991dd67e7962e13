#pragma once
// Values read from and written to untyped argument and result slots. Copies, not casts: a slot's
// storage may be declared as another type, or be unaligned for this one.

#include <cstring>

template <class T>
void writeSlot(void* slot, T value) {
  std::memcpy(slot, &value, sizeof value);
}

template <class T>
T readSlot(const void* slot) {
  T value;
  std::memcpy(&value, slot, sizeof value);
  return value;
}
