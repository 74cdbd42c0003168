#pragma once
// Timed sequences: coroutines that belong to a component and wait on game time.
//
//   Sequence MainCharacter::Hit() {
//       co_await Seconds(0.75f);
//       EndHit();
//   }
//
// Calling Hit() runs its body at once up to the first wait. The engine resumes it between frames
// and destroys it, without resuming, together with its component.
//
// Any parameter or local that lives across a co_await is a handle (Ref<T>), never a raw pointer or
// reference: the wait may outlive what it pointed at. Check the handle after each wait.
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

#include "platform/core/handle.h"

namespace qb {

class Component;

namespace detail {
struct SequencePromise;
using SequenceHandle = std::coroutine_handle<SequencePromise>;

enum class WaitKind { Seconds, Frame, Until };
struct Wait {
    WaitKind kind = WaitKind::Frame;
    float seconds = 0;
    std::unique_ptr<std::function<bool()>> until;  // only for Until; keeps the common waits small
};

SlotId OwnerIdOf(Component& owner);
void SequenceCreated(SlotId owner);
void SequenceEnded(SlotId owner);
void ScheduleWait(SequenceHandle h, Wait wait);

struct SequencePromise {
    SlotId owner;

    // Sequences are member coroutines of components: the first argument is the component itself.
    template <class Self, class... Args>
    requires std::derived_from<std::remove_cvref_t<Self>, Component>
    explicit SequencePromise(Self& self, Args&&...) : owner(OwnerIdOf(self)) { SequenceCreated(owner); }
    ~SequencePromise() { SequenceEnded(owner); }

    struct Token get_return_object() noexcept;
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    // A fault in a sequence is a fault of the game: stop where it happened.
    void unhandled_exception() noexcept { std::terminate(); }
};

struct Token {};
inline Token SequencePromise::get_return_object() noexcept {
    return {};
}

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(SequenceHandle h) { ScheduleWait(h, std::move(wait)); }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// The result of a sequence; the engine owns the running coroutine, so it can be ignored.
struct Sequence {
    Sequence(detail::Token) {}
    using promise_type = detail::SequencePromise;
};

/// Waits `seconds` of scaled game time; a wait of 0 still resumes on a later frame.
inline detail::WaitAwaiter Seconds(float seconds) {
    return {{detail::WaitKind::Seconds, seconds, nullptr}};
}
/// Waits one frame.
struct NextFrame {
    detail::WaitAwaiter operator co_await() const { return {{detail::WaitKind::Frame, 0, nullptr}}; }
};
/// Waits until the condition holds, tested once a frame from the next frame on.
inline detail::WaitAwaiter Until(std::function<bool()> condition) {
    return {{detail::WaitKind::Until, 0, std::make_unique<std::function<bool()>>(std::move(condition))}};
}

}  // namespace qb
