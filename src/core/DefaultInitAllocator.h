#pragma once
// The standard allocator, except that growing a vector with resize(n)
// default-initialises the new elements: for pointers and plain numbers that
// leaves them unwritten. A large result filled in parallel right after
// sizing is then first touched by the threads that fill it, instead of
// being zeroed on one thread beforehand.

#include <memory>
#include <new>
#include <utility>

namespace orvena::core {

template <class T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() noexcept = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}   // namespace orvena::core
