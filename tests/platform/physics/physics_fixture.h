#pragma once
// Small scenes for the physics tests: boxes, a walking controller and recorders of what the
// physics reports, built as scene JSON and run through the harness at 1/60 s frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace qb::test {

inline std::string Vec(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.9g, %.9g, %.9g]", v.x, v.y, v.z);
    return buf;
}

/// An object with a box collider of its own size; `more` adds components or keys (JSON, leading comma).
inline std::string Box(const std::string& name, Vec3 position, Vec3 size, const std::string& more = "",
                       Vec3 rotation = {}) {
    return R"({"name": ")" + name + R"(", "position": )" + Vec(position) + R"(, "rotation": )" +
           Vec(rotation) + R"(, "components": [{"type": "BoxCollider", "size": )" + Vec(size) + "}" + more +
           "]}";
}

inline std::string Scene(const std::vector<std::string>& objects) {
    std::string s = R"({"objects": [)";
    for (size_t i = 0; i < objects.size(); ++i) s += (i ? ",\n" : "") + objects[i];
    return s + "]}";
}

/// Moves its controller every frame by `velocity` × frame time, the way the runner does.
struct Walker : Component {
    Vec3 velocity;
    bool walking = true;
    CollisionFlags lastFlags = CollisionFlags::None;
    std::vector<CollisionFlags> flags;
    // What the hit handler saw, read back inside the same Update.
    int hitsSeenInMove = 0;
    int hitsDuringMove = 0;

    static void Reflect(TypeBuilder<Walker>& t) { t.Field("velocity", &Walker::velocity); }
    void Update() override;
};

/// Records every touch and trigger entry its object is told about.
struct Recorder : Component {
    std::vector<std::string> hits;  // names of colliders' objects touched by this controller
    std::vector<ControllerHit> hitData;
    std::vector<std::string> entered;  // names of the other colliders' objects, trigger entries
    std::vector<Collider*> enteredColliders;
    bool disableOtherOnEnter = false;

    void OnControllerColliderHit(const ControllerHit& hit) override {
        hits.push_back(hit.GetGameObject().Name());
        hitData.push_back(hit);
        if (Walker* w = GetComponent<Walker>()) ++w->hitsDuringMove;
    }
    void OnTriggerEnter(Collider& other) override {
        entered.push_back(other.GetGameObject().Name());
        enteredColliders.push_back(&other);
        if (disableOtherOnEnter) other.SetEnabled(false);
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& e : entered) n += e == name;
        return n;
    }
    bool Touched(const std::string& name) const {
        for (auto& e : hits)
            if (e == name) return true;
        return false;
    }
};

inline void Walker::Update() {
    if (!walking) return;
    auto* cc = GetComponent<CharacterController>();
    hitsDuringMove = 0;
    lastFlags = cc->Move(velocity * Time::DeltaTime());
    hitsSeenInMove = hitsDuringMove;
    flags.push_back(lastFlags);
}

/// Counts fixed steps; added after the physics world, so it sees each step's result.
struct StepCounter : System {
    int steps = 0;
    void FixedStep(float) override { ++steps; }
};

inline void RegisterPhysicsTestComponents() {
    ComponentRegistry::Global().Register<Walker>("TestWalker");
    ComponentRegistry::Global().Register<Recorder>("TestRecorder");
}

/// A controller object named "Runner" standing at `feet`: capsule of radius 0.5 and height 2
/// centred one unit above the object's origin, walking at `velocity`.
inline std::string Runner(Vec3 feet, Vec3 velocity, const std::string& more = "") {
    return R"({"name": "Runner", "position": )" + Vec(feet) +
           R"(, "components": [{"type": "CharacterController", "center": [0, 1, 0]},
              {"type": "TestWalker", "velocity": )" +
           Vec(velocity) + R"(}, {"type": "TestRecorder"})" + more + "]}";
}

}  // namespace qb::test
