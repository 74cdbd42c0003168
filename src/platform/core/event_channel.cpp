#include "platform/core/event_channel.h"

#include <cassert>

#include "platform/core/engine.h"

namespace qb {

SlotId EventChannel::Owner(const Component& c) {
    return c.Id();
}

void EventChannel::Enqueue(Queued q) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(q));
}

void EventChannel::Call(std::function<void()> fn) {
    Enqueue({std::move(fn), nullptr});
}

Component* EventChannel::Live(SlotId owner) const {
    // The engine's own table, not Ref: Ref looks in the newest engine, which need not be this one.
    Component* c = engine_->GetComponentById(owner);
    return c && !c->GetGameObject().IsDestroyed() ? c : nullptr;
}

void EventChannel::Prune(std::vector<Subscription>& list) {
    std::erase_if(list, [&](const Subscription& s) { return !s.live || !Live(s.owner); });
}

void EventChannel::Add(EventType type, SlotId owner, std::shared_ptr<const Handler> handler) {
    std::vector<Subscription>& list = subscribers_[type];
    // Pruning here keeps the list from growing with subscribers of scenes long gone, even for an event
    // that never comes; not while delivering, which walks the list by index.
    if (!delivering_) Prune(list);
    for (const Subscription& s : list)
        if (s.live && s.owner == owner && s.handler->Same(*handler)) return;
    list.push_back({owner, std::move(handler)});
}

void EventChannel::Remove(EventType type, SlotId owner, const Handler* handler) {
    auto it = subscribers_.find(type);
    if (it == subscribers_.end()) return;
    for (Subscription& s : it->second)
        if (s.owner == owner && (!handler || s.handler->Same(*handler))) s.live = false;
    if (!delivering_) Prune(it->second);
}

void EventChannel::UnsubscribeAll(Component& owner) {
    for (auto& [type, list] : subscribers_) {
        for (Subscription& s : list)
            if (s.owner == owner.Id()) s.live = false;
        if (!delivering_) Prune(list);
    }
}

void EventChannel::DeliverEvent(const Event& event) {
    auto it = subscribers_.find(event.Type());
    if (it == subscribers_.end()) return;
    // Map values keep their address when the map grows; the vector itself may grow under a handler,
    // so it is indexed afresh each time. Subscribers added by a handler wait for the next event.
    std::vector<Subscription>& list = it->second;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (!list[i].live) continue;
        Component* owner = Live(list[i].owner);
        if (!owner) {
            list[i].live = false;
            continue;
        }
        std::shared_ptr<const Handler> handler = list[i].handler;
        handler->Call(*owner, event.Data());
    }
}

void EventChannel::Deliver() {
    assert(!delivering_ && "Deliver runs once per frame, never from a handler");
    std::vector<Queued> batch;
    {
        std::lock_guard lock(queueMutex_);
        batch.swap(queue_);
    }
    if (batch.empty()) return;
    delivering_ = true;
    for (Queued& q : batch) {
        if (q.event) {
            DeliverEvent(*q.event);
        } else if (q.call) {
            q.call();
        }
    }
    delivering_ = false;
    for (auto& [type, list] : subscribers_) Prune(list);
}

}  // namespace qb
