#pragma once
// An allocator whose vectors leave new elements unset. For large arrays that a parallel
// loop writes in full before anything reads them (the dense matrix, the FMM near-field
// store): zeroing them first would only cost a serial pass over all of their memory.
#include <memory>
#include <utility>

namespace orvanta {

template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace orvanta
