#pragma once

// A vector whose first `N` elements live inside it. Most cells watch one
// cell and are watched by one, so an element's watches and dependents sit
// in the element itself: walking a chain of cells then costs one memory
// load per step instead of two. Neither copied nor moved: elements point
// into it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace cells::detail {

template <class T, std::size_t N = 1>
class SmallVector
{
public:
    SmallVector() = default;
    ~SmallVector()
    {
        clear();
        if (_data != inlineData())
            ::operator delete(_data);
    }
    SmallVector(const SmallVector &) = delete;
    SmallVector &operator=(const SmallVector &) = delete;

    [[nodiscard]] std::size_t size() const { return _size; }
    [[nodiscard]] bool empty() const { return _size == 0; }
    T &operator[](std::size_t i) { return _data[i]; }
    const T &operator[](std::size_t i) const { return _data[i]; }
    // While the first element lies inline it is reached from the vector's
    // own address, not through the data pointer: a walk down a chain of
    // elements then waits on one load per step instead of two.
    T &front()
    {
        if (_capacity == N) [[likely]]
            return *inlineData();
        return *_data;
    }
    const T &front() const { return const_cast<SmallVector &>(*this).front(); }
    T &back() { return _data[_size - 1]; }
    T *begin() { return _data; }
    T *end() { return _data + _size; }
    const T *begin() const { return _data; }
    const T *end() const { return _data + _size; }

    void push_back(T value)
    {
        if (_size == _capacity)
            grow();
        ::new (static_cast<void *>(_data + _size)) T(std::move(value));
        ++_size;
    }
    // Shrinks to `count` elements (never grows).
    void resize(std::size_t count)
    {
        while (_size > count)
            std::destroy_at(_data + --_size);
    }
    void clear() { resize(0); }

private:
    T *inlineData() { return std::launder(reinterpret_cast<T *>(_inline)); }

    void grow()
    {
        const std::size_t capacity = _capacity * 2;
        T *next = static_cast<T *>(::operator new(capacity * sizeof(T)));
        for (std::size_t i = 0; i < _size; ++i) {
            ::new (static_cast<void *>(next + i)) T(std::move(_data[i]));
            std::destroy_at(_data + i);
        }
        if (_data != inlineData())
            ::operator delete(_data);
        _data = next;
        _capacity = std::uint32_t(capacity);
    }

    T *_data = inlineData();
    std::uint32_t _size = 0;
    std::uint32_t _capacity = N;
    alignas(T) unsigned char _inline[N * sizeof(T)];
};

} // namespace cells::detail
