#include <gtest/gtest.h>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/device/screen_capture.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_system.h"
#include "platform/sdk/services.h"
#include "platform/ui/event_system.h"

namespace qb {
namespace {

struct Source : FrameSource {
    explicit Source(Engine& e, bool* sawItselfGone = nullptr) : engine(e), sawItselfGone(sawItselfGone) {}
    ~Source() override {
        if (sawItselfGone) *sawItselfGone = engine.GetSystem<FrameSource>() == nullptr;
    }
    FrameImage ReadFrame() override { return {}; }
    Engine& engine;
    bool* sawItselfGone;
};

struct Slotless : System {};

TEST(SystemSlotsTest, EachOfTheEnginesOwnSystemsIsReachedThroughItsSlot) {
    Engine engine;
    const System* own[] = {engine.GetSystem<Services>(), engine.GetSystem<PhysicsWorld>(),
                           engine.GetSystem<EventSystem>(), engine.GetSystem<AudioSystem>(),
                           engine.GetSystem<RenderSystem>()};
    for (const System* s : own) EXPECT_NE(s, nullptr);
    EXPECT_EQ(own[1], &PhysicsWorld::Of(engine));
    EXPECT_EQ(own[4], RenderSystem::Find(engine));
    EXPECT_EQ(static_cast<const System*>(engine.GetSystem<PhysicsWorld>())->Slot(), SystemSlot::Physics);
    EXPECT_EQ(engine.GetSystem<FrameSource>(), nullptr) << "no frame source until one is added";
}

TEST(SystemSlotsTest, TheFirstOfAKindFillsTheSlotAndOthersAreFoundByTheirType) {
    Engine engine;
    Source& first = engine.AddSystem(std::make_unique<Source>(engine));
    // Added as a plain system, as a platform's system makers give them: it still fills its slot.
    std::unique_ptr<System> second = std::make_unique<Source>(engine);
    engine.AddSystem(std::move(second));
    EXPECT_EQ(engine.GetSystem<FrameSource>(), &first);
    Slotless& slotless = engine.AddSystem(std::make_unique<Slotless>());
    EXPECT_EQ(engine.GetSystem<Slotless>(), &slotless);
}

TEST(SystemSlotsTest, ASystemBeingTakenDownIsNoLongerFound) {
    bool sawItselfGone = false;
    {
        Engine engine;
        engine.AddSystem(std::make_unique<Source>(engine, &sawItselfGone));
    }
    EXPECT_TRUE(sawItselfGone);
}

}  // namespace
}  // namespace qb
