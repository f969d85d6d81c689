/*
 * Measures how much stack the current thread has left and runs a callback on a newly mapped stack.
 * Both sides share t_stack_low: remaining_stack fills it on first use and measures against it,
 * while run_on_fresh_stack points it at the new mapping during the switch and then puts the old
 * value back.
 */
#include <rizu/stack_guard.hpp>

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>

#include <fmt/format.h>
#include <xstd/panic.hpp>

namespace rizu::stack_guard_detail {

namespace {

// The lowest usable address of the stack the thread currently runs on (the
// thread's own, or a fresh one while a guarded step runs there).
thread_local std::uintptr_t t_stack_low = 0;

std::uintptr_t thread_stack_low()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* base = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    std::size_t guard = 0;
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<std::uintptr_t>(base) + guard;
}

// A stack mapped with an inaccessible page below it, so an overflow of the
// fresh stack faults instead of writing into other memory.
class FreshStack {
public:
    FreshStack()
    {
        m_mapping = mmap(nullptr, page + stack_guard_fresh_stack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (m_mapping == MAP_FAILED)
            xstd::panic("cannot map a fresh stack for a deeply nested element tree");
        mprotect(m_mapping, page, PROT_NONE);
    }
    ~FreshStack() { munmap(m_mapping, page + stack_guard_fresh_stack); }
    FreshStack(const FreshStack&) = delete;
    FreshStack& operator=(const FreshStack&) = delete;

    // The usable part starts one page up, past the page that faults on overflow.
    void* base() const { return static_cast<std::byte*>(m_mapping) + page; }

private:
    static constexpr std::size_t page = 4096;
    void* m_mapping;
};

struct Call {
    void (*fn)(void*);
    void* arg;
    std::exception_ptr error;
};

void trampoline(unsigned high, unsigned low)
{
    // makecontext passes int arguments, so the 64-bit pointer arrives as two 32-bit halves and is
    // joined here.
    auto* call = reinterpret_cast<Call*>((static_cast<std::uintptr_t>(high) << 32) | low);
    try {
        call->fn(call->arg);
    } catch (...) {
        // The caller's frames are not on this stack, so an exception cannot unwind to them; it is
        // parked here and rethrown after the switch back.
        call->error = std::current_exception();
    }
}

} // namespace

std::size_t remaining_stack()
{
    if (t_stack_low == 0)
        t_stack_low = thread_stack_low();
    int marker = 0;
    auto here = reinterpret_cast<std::uintptr_t>(&marker);
    // The address of a local approximates the stack pointer. At or below the bound the answer is
    // 0, since the unsigned subtraction would wrap to a huge number.
    return here > t_stack_low ? here - t_stack_low : 0;
}

void run_on_fresh_stack(void (*fn)(void*), void* arg)
{
    FreshStack stack;
    Call call{fn, arg, nullptr};
    ucontext_t caller;
    ucontext_t callee;
    // makecontext needs a context that getcontext has already filled in.
    if (getcontext(&callee) != 0)
        xstd::panic("getcontext failed");
    callee.uc_stack.ss_sp = stack.base();
    callee.uc_stack.ss_size = stack_guard_fresh_stack;
    // When trampoline returns, control resumes in `caller`, as if swapcontext had returned 0.
    callee.uc_link = &caller;
    auto address = reinterpret_cast<std::uintptr_t>(&call);
    makecontext(&callee, reinterpret_cast<void (*)()>(&trampoline), 2, static_cast<unsigned>(address >> 32),
                static_cast<unsigned>(address & 0xffffffffu));

    std::uintptr_t outer_low = t_stack_low;
    t_stack_low = reinterpret_cast<std::uintptr_t>(stack.base());
    int swapped = swapcontext(&caller, &callee);
    // Restored before the rethrow as well, so that later measurements never use the bound of an
    // unmapped stack. Saving the outer value also lets these calls nest.
    t_stack_low = outer_low;
    if (swapped != 0)
        xstd::panic("swapcontext failed");
    if (call.error)
        std::rethrow_exception(call.error);
}

} // namespace rizu::stack_guard_detail
