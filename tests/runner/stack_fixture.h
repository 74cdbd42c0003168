#pragma once
// The runner of a real level scene made ready to carry and build, without its frame update: what
// its start and the brick skin would set is set here, and a stand-in component does, once a frame,
// what the frame update does with a held build button.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/physics_world.h"
#include "runner/runner_fixture.h"

namespace qb::test {

enum class Held { None, Floor, Stair, Ladder };

/// The frame update's movement and build input: runs forward when asked, calls the held build.
struct FrameStandIn : Component {
    Ref<MainCharacter> runner;
    Held held = Held::None;
    bool run = false;

    void Update() override {
        MainCharacter* r = runner.Get();
        if (!r) return;
        if (run && !r->hit) {
            Vec3 forward = r->GetTransform().Forward();
            r->moveDirection = {forward.x, r->gravity, forward.z};
            r->controller->Move(r->moveDirection * r->walkSpeed * Time::DeltaTime());
        }
        switch (held) {
            case Held::Floor:
                r->BuildFloor();
                break;
            case Held::Stair:
                r->BuildStair();
                break;
            case Held::Ladder:
                r->BuildLadder();
                break;
            case Held::None:
                break;
        }
    }
};

/// A level of the course given to Ready, its runner ready to carry and build.
class StackTest : public ::testing::Test {
protected:
    /// Opens a level on `course` with brick skin `skin` carried and built with.
    MainCharacter& Ready(int skin = 0, nlohmann::json course = FlatCourse()) {
        game.reset();
        game = std::make_unique<RunnerGame>(std::move(course));
        MainCharacter& r = game->OpenLevel(2);
        game->Gm().currentBrick = skin;
        r.controller = r.GetComponent<CharacterController>();
        r.bricks = {r.brickSkins[skin]};
        r.floor = r.floorSkins[skin];
        r.stair = r.stairSkins[skin];
        r.ladder = r.ladderSkins[skin];
        stand = &game->h.GetEngine().CreateObject("FrameStandIn").AddComponent<FrameStandIn>();
        stand->runner = r;
        return r;
    }
    MainCharacter& Runner() { return game->Runner(); }
    Harness& H() { return game->h; }
    void Step(int frames = 1) { game->h.Step(frames); }
    void Carry(int count) {
        for (int i = 0; i < count; ++i) Runner().AddBrick();
    }
    /// Root objects whose name starts with `prefix` ("Floor0(Clone)" for laid floor pieces).
    std::vector<GameObject*> Roots(const std::string& prefix) {
        std::vector<GameObject*> out;
        for (GameObject* o : game->h.GetEngine().RootObjects())
            if (o->Name().starts_with(prefix) && !o->IsDestroyed()) out.push_back(o);
        return out;
    }
    /// Steps to the last frame before game time reaches `deadline`.
    void StepToJustBefore(double deadline) {
        float dt = game->h.Driver().FrameTime();
        game->h.StepUntil([&] { return Time::Now() + dt >= deadline - 1e-5; }, 1000000);
    }

    std::unique_ptr<RunnerGame> game;
    Ref<FrameStandIn> stand;
};

}  // namespace qb::test
