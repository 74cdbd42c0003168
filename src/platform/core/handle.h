#pragma once
// Generational ids: a slot index plus the generation of its occupant, so a stale id reads as empty.
#include <atomic>
#include <cstdint>
#include <vector>

namespace qb {

struct SlotId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;

    bool IsNull() const { return index == UINT32_MAX; }
    friend bool operator==(SlotId, SlotId) = default;
};

/// A table of pointers addressed by generational ids; freed slots are reused with a new generation.
template <class T>
class SlotTable {
public:
    SlotId Add(T* ptr) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back({nullptr, NextGeneration()});
        }
        slots_[index].ptr = ptr;
        return {index, slots_[index].generation};
    }

    void Remove(SlotId id) {
        if (Get(id) == nullptr) return;
        slots_[id.index].ptr = nullptr;
        slots_[id.index].generation = NextGeneration();
        free_.push_back(id.index);
    }

    T* Get(SlotId id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.ptr : nullptr;
    }

    size_t Capacity() const { return slots_.size(); }

private:
    struct Slot {
        T* ptr = nullptr;
        uint32_t generation = 1;
    };
    // Generations are unique across every table of the process, so a handle kept past its engine
    // (a static instance, a test's leftover) never matches an object of a later engine.
    static uint32_t NextGeneration() {
        static std::atomic<uint32_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace qb
