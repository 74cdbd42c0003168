#pragma once
// Typed events from any thread, handed to the components that subscribed to their type, on the main
// thread at frame step 1. The engine owns one (Engine::Events()); services post to it.
//
// Who meets whom:
// - Post (an event) and Call (a function, what Engine::Post does) are safe from any thread: they only
//   append to one queue, under a mutex.
// - Deliver runs at step 1 on the main thread. It takes the queue as it stands and works through it in
//   the order it was appended, whichever thread appended: a function is called, an event goes to each
//   subscriber of its type in the order they subscribed. Anything queued meanwhile, by a handler or
//   another thread, waits for the next frame.
// - Subscribe, Unsubscribe and Deliver belong to the main thread. No lock is held while a handler runs.
// - A subscriber is a component held by id, never by pointer: once it is destroyed, or its object's
//   destruction has been requested, it gets nothing more, and its entry goes at the next delivery or
//   subscription. A copy of a component (Instantiate) has no subscriptions of its own.
// - Handlers run whether or not their component is enabled or active, as long as it exists.
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/handle.h"

namespace qb {

class Component;
class Engine;

class EventChannel {
public:
    explicit EventChannel(Engine& engine) : engine_(&engine) {}
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    /// Queues an event for the next delivery; safe from any thread.
    template <class E>
    void Post(E event) {
        Enqueue({nullptr, std::make_unique<Boxed<std::decay_t<E>>>(std::move(event))});
    }
    /// Queues a function for the next delivery, in one order with the events; safe from any thread.
    void Call(std::function<void()> fn);

    /// Calls component.*handler with every E delivered while the component lives; the same component
    /// and handler subscribed again add nothing.
    template <class E, class C, class H>
    void Subscribe(C& component, void (H::*handler)(const E&)) {
        static_assert(std::derived_from<C, Component> && std::derived_from<C, H>);
        Add(TypeOf<E>(), Owner(component), std::make_shared<MemberHandler<C, H, E>>(handler));
    }
    /// Calls fn with every E delivered while `owner` lives. A callable is known by its type (and its
    /// value, where it can be compared): the same lambda expression subscribed again for the same
    /// owner adds nothing, even with other captures. Capture Refs, not pointers to scene objects.
    template <class E, class F>
    requires std::invocable<F&, const E&>
    void Subscribe(Component& owner, F fn) {
        static_assert(!std::is_same_v<F, std::function<void(const E&)>>,
                      "pass the callable itself: its type is what tells two subscriptions apart");
        Add(TypeOf<E>(), Owner(owner), std::make_shared<CallableHandler<E, F>>(std::move(fn)));
    }

    /// Ends the subscription of this component and handler; none of its calls follow.
    template <class E, class C, class H>
    void Unsubscribe(C& component, void (H::*handler)(const E&)) {
        MemberHandler<C, H, E> probe(handler);
        Remove(TypeOf<E>(), Owner(component), &probe);
    }
    /// Ends every subscription of `owner` to E.
    template <class E>
    void Unsubscribe(Component& owner) {
        Remove(TypeOf<E>(), Owner(owner), nullptr);
    }
    /// Ends every subscription of `owner`.
    void UnsubscribeAll(Component& owner);

    /// Step 1: runs what was queued before this call, in queue order; main thread only.
    void Deliver();

    /// Entries kept for E, those of subscribers destroyed since the last delivery or subscription included.
    template <class E>
    size_t SubscriptionCount() const {
        auto it = subscribers_.find(TypeOf<E>());
        return it == subscribers_.end() ? 0 : it->second.size();
    }

private:
    using EventType = const void*;
    template <class E>
    static constexpr char typeTag = 0;
    // One address per event type, the same in every translation unit.
    template <class E>
    static EventType TypeOf() {
        return &typeTag<std::decay_t<E>>;
    }

    struct Event {
        virtual ~Event() = default;
        virtual EventType Type() const = 0;
        virtual const void* Data() const = 0;
    };
    template <class E>
    struct Boxed final : Event {
        explicit Boxed(E e) : value(std::move(e)) {}
        EventType Type() const override { return TypeOf<E>(); }
        const void* Data() const override { return &value; }
        E value;
    };

    struct Handler {
        virtual ~Handler() = default;
        virtual void Call(Component& owner, const void* event) const = 0;
        virtual bool Same(const Handler& other) const = 0;
    };
    template <class C, class H, class E>
    struct MemberHandler final : Handler {
        explicit MemberHandler(void (H::*f)(const E&)) : fn(f) {}
        void Call(Component& owner, const void* event) const override {
            (static_cast<C&>(owner).*fn)(*static_cast<const E*>(event));
        }
        bool Same(const Handler& other) const override {
            auto* o = dynamic_cast<const MemberHandler*>(&other);
            return o && o->fn == fn;
        }
        void (H::*fn)(const E&);
    };
    template <class E, class F>
    struct CallableHandler final : Handler {
        explicit CallableHandler(F f) : fn(std::move(f)) {}
        void Call(Component&, const void* event) const override { fn(*static_cast<const E*>(event)); }
        bool Same(const Handler& other) const override {
            auto* o = dynamic_cast<const CallableHandler*>(&other);
            if constexpr (std::equality_comparable<F>) {
                return o && o->fn == fn;
            } else {
                return o != nullptr;
            }
        }
        mutable F fn;
    };

    struct Queued {
        std::function<void()> call;  // empty for an event
        std::unique_ptr<Event> event;
    };
    struct Subscription {
        SlotId owner;
        std::shared_ptr<const Handler> handler;  // shared: a handler may grow the list it runs from
        bool live = true;
    };

    static SlotId Owner(const Component& c);
    void Enqueue(Queued q);
    void Add(EventType type, SlotId owner, std::shared_ptr<const Handler> handler);
    /// A null handler stands for every handler of the owner.
    void Remove(EventType type, SlotId owner, const Handler* handler);
    Component* Live(SlotId owner) const;
    void Prune(std::vector<Subscription>& list);
    void DeliverEvent(const Event& event);

    Engine* engine_;
    std::mutex queueMutex_;
    std::vector<Queued> queue_;
    std::unordered_map<EventType, std::vector<Subscription>> subscribers_;
    bool delivering_ = false;
};

}  // namespace qb
