// A vector whose first N elements live in the object itself, so the common short lists a decoder
// builds cost no heap allocation. Moving one moves its inline elements one by one: it suits lists
// that are filled where they stay.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace bacnet {

// Up to N elements sit in an array of T; the (N+1)th moves them all to the heap, so the elements
// are contiguous either way. Array slots not in use hold T{}: T must be cheap to default-construct.
template <typename T, std::size_t N>
class InlineVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() = default;
  InlineVector(std::initializer_list<T> init) {
    reserve(init.size());
    for (const T& v : init) push_back(v);
  }
  InlineVector(const InlineVector&) = default;
  InlineVector& operator=(const InlineVector&) = default;
  // The source is left empty, its slots back at T{}.
  InlineVector(InlineVector&& other) noexcept
      : inline_(std::move(other.inline_)), heap_(std::move(other.heap_)), size_(other.size_) {
    other.clear();
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      inline_ = std::move(other.inline_);
      heap_ = std::move(other.heap_);
      size_ = other.size_;
      other.clear();
    }
    return *this;
  }
  ~InlineVector() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return spilled() ? heap_.data() : inline_.data(); }
  const T* data() const { return spilled() ? heap_.data() : inline_.data(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }

  // Room inline needs no reserving.
  void reserve(std::size_t n) {
    if (n > N) heap_.reserve(n);
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < N) {
      T& slot = inline_[size_];
      if constexpr (sizeof...(Args) == 1 && (std::is_same_v<std::remove_cvref_t<Args>, T> && ...))
        slot = (std::forward<Args>(args), ...);
      else if constexpr (sizeof...(Args) != 0)
        slot = T(std::forward<Args>(args)...);  // with no arguments the slot is already T{}
      ++size_;
      return slot;
    }
    if (size_ == N) {
      T added(std::forward<Args>(args)...);  // before the move: the arguments may be our own elements
      heap_.reserve(std::max<std::size_t>(2 * N, 4));
      for (T& v : inline_) {
        heap_.push_back(std::move(v));
        v = T{};
      }
      heap_.push_back(std::move(added));
      ++size_;
      return heap_.back();
    }
    T& added = heap_.emplace_back(std::forward<Args>(args)...);
    ++size_;
    return added;
  }
  // The last element goes; a slot it leaves is T{} again.
  void pop_back() {
    if (spilled()) {
      heap_.pop_back();
      if (--size_ == N) {  // back inline
        std::move(heap_.begin(), heap_.end(), inline_.begin());
        heap_.clear();
      }
      return;
    }
    inline_[--size_] = T{};
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }

  void clear() {
    if (!spilled())
      for (std::size_t i = 0; i < size_; ++i) inline_[i] = T{};
    heap_.clear();
    size_ = 0;
  }

  friend bool operator==(const InlineVector& a, const InlineVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const InlineVector& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool spilled() const { return size_ > N; }

  std::array<T, N> inline_{};
  std::vector<T> heap_;
  std::size_t size_ = 0;
};

}  // namespace bacnet
