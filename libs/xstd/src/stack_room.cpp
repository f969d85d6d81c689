/*
 * Runs a function on a freshly mapped stack when the current one is short of room, so that deep
 * recursion can go on. The room left is the distance from a local variable down to the low end of
 * the stack that holds it. The thread-local `t_grown` names the grown stack in use; it is replaced
 * before the switch and put back after, so calls can nest.
 */
#include "xstd/stack_room.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>
#include <utility>

#include "xstd/panic.hpp"

namespace xstd {

namespace {

struct StackBounds {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    bool holds(std::uintptr_t sp) const { return low < high && sp >= low && sp <= high; }
};

// The grown stack this thread runs on, if any, and the thread's own stack,
// asked once: on the main thread the query reads /proc/self/maps.
thread_local StackBounds t_grown;
thread_local std::optional<StackBounds> t_thread_stack;

StackBounds thread_stack()
{
    if (t_thread_stack)
        return *t_thread_stack;
    StackBounds bounds;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* base = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr) {
            bounds.low = reinterpret_cast<std::uintptr_t>(base);
            bounds.high = bounds.low + size;
        }
        pthread_attr_destroy(&attr);
    }
    // A failed query is cached too, as empty bounds that hold no address; stack_remaining then has
    // no answer for this stack.
    t_thread_stack = bounds;
    return bounds;
}

struct Trampoline {
    const std::function<void()>* fn;
    ucontext_t caller;
};

// makecontext passes int arguments, so the pointer arrives as two 32-bit halves. Returning from
// here resumes `caller` through uc_link.
void trampoline_entry(unsigned int high, unsigned int low)
{
    auto* t = reinterpret_cast<Trampoline*>((static_cast<std::uintptr_t>(high) << 32) | low);
    (*t->fn)();
}

} // namespace

std::optional<std::size_t> stack_remaining()
{
    char here;
    auto sp = reinterpret_cast<std::uintptr_t>(&here);
    if (t_grown.holds(sp))
        return sp - t_grown.low;
    StackBounds own = thread_stack();
    if (!own.holds(sp))
        return std::nullopt;
    return sp - own.low;
}

void run_with_stack_room(std::size_t min_remaining, std::size_t stack_size, const std::function<void()>& fn)
{
    min_remaining *= stack_frame_scale;
    stack_size *= stack_frame_scale;
    std::optional<std::size_t> remaining = stack_remaining();
    // Unknown room counts as too little and takes the new stack.
    if (remaining && *remaining >= min_remaining) {
        fn();
        return;
    }
    void* stack = mmap(nullptr, stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        panic("could not allocate a stack for a deep recursion");
    Trampoline t{&fn, {}};
    ucontext_t callee;
    getcontext(&callee);
    callee.uc_stack.ss_sp = stack;
    callee.uc_stack.ss_size = stack_size;
    callee.uc_link = &t.caller;
    auto address = reinterpret_cast<std::uintptr_t>(&t);
    makecontext(&callee, reinterpret_cast<void (*)()>(trampoline_entry), 2,
                static_cast<unsigned int>(address >> 32), static_cast<unsigned int>(address & 0xffffffffu));
    // Set before the switch, so that stack_remaining called inside `fn` measures the new stack.
    StackBounds outer = std::exchange(t_grown, StackBounds{reinterpret_cast<std::uintptr_t>(stack),
                                                          reinterpret_cast<std::uintptr_t>(stack) + stack_size});
    swapcontext(&t.caller, &callee);
    t_grown = outer;
    // Unmapping has to wait until execution is back on the caller's stack.
    munmap(stack, stack_size);
}

} // namespace xstd
