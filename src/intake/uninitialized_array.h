// An array whose elements are written before they are read, so it need not
// be zero-filled first. Standard libraries without make_unique_for_overwrite
// (libc++ before 16, which the web build's compiler has) get a zero-filled
// one: the same result, at the cost of the clearing.
#pragma once

#include <cstddef>
#include <memory>

namespace kalvoro {

template <class T>
std::unique_ptr<T[]> uninitializedArray(size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<T[]>(size);
#else
  return std::make_unique<T[]>(size);
#endif
}

}  // namespace kalvoro
