#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace xstd {

// AddressSanitizer surrounds every local with redzones, so a frame takes
// several times its size there: the room asked for and the grown stack scale
// with it, and a sanitized build reaches the depths the shipped one does.
// Stack pages are only backed once touched, so a larger mapping costs little.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t stack_frame_scale = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t stack_frame_scale = 8;
#else
inline constexpr std::size_t stack_frame_scale = 1;
#endif
#else
inline constexpr std::size_t stack_frame_scale = 1;
#endif

// Bytes left below the caller's frame on the stack it runs on (the thread's
// own or one grown by `run_with_stack_room`), when known.
std::optional<std::size_t> stack_remaining();

// Runs `fn` on the calling stack when at least `min_remaining` bytes of it
// are left, and otherwise on a fresh stack of `stack_size` bytes, returning
// to the calling stack afterwards. Both sizes are scaled by
// `stack_frame_scale`.
void run_with_stack_room(std::size_t min_remaining, std::size_t stack_size, const std::function<void()>& fn);

// The same for a recursion that checks at every level: no std::function is
// built while the room suffices.
template <typename F>
void with_stack_room(std::size_t min_remaining, std::size_t stack_size, F&& fn)
{
    std::optional<std::size_t> remaining = stack_remaining();
    if (remaining && *remaining >= min_remaining * stack_frame_scale) {
        fn();
        return;
    }
    run_with_stack_room(min_remaining, stack_size, std::function<void()>(std::ref(fn)));
}

} // namespace xstd
