#pragma once
// The runner: the player's character. It runs forward by itself, carries its bricks as a stack,
// builds floor, stair and ladder pieces while a build button is held, meets the course through its
// contacts, turns with the course, and ends the level in death or in a multiplier zone.
//
// One component, its operations in one file per concern:
//   main_character.cpp  set-up, the frame update, camera follow, animation states
//   brick_stack.cpp     AddBrick, DeleteBrick, DropBricks, DropFiveBricks
//   building.cpp        BuildFloor, BuildStair, BuildLadder and their sequences
//   contacts.cpp        trigger and controller contacts, hits, turns, death
//   finish.cpp          multiplier zones, TryEndGame, LevelFinished
//   skins.cpp           ChangeCharacter, ChangeColor, ChangeBrick
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/component_type.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"

namespace qb {

class MainCharacter : public Component {
public:
    /// The runner of the loaded level scene; null until one is created.
    static MainCharacter* Instance() { return instance_.Get(); }

    // --- Motion ---------------------------------------------------------------------------------
    float walkSpeed = 3;
    Vec3 moveDirection{0, -0.5f, 1};
    float gravity = -1.25f;
    bool highGravity = false;
    Ref<CharacterController> controller;
    Ref<Rigidbody> rigidBody;

    // --- Progress and camera ----------------------------------------------------------------------
    Ref<GameObject> finishLine;
    float distanceFromStart = 0;
    Ref<GameObject> cam;
    Vec3 cameraOffset;
    Ref<GameObject> cameraRefPoint;
    Ref<GameObject> parent;
    int phase = 0;
    bool rotating = false;
    Ref<GameObject> rotObject;

    // --- Run state ----------------------------------------------------------------------------------
    bool once = true;
    bool dead = false;
    bool hit = false;
    bool canBuild = true;
    bool startedBuilding = false;
    bool finish = false;
    bool afterOne = false;
    bool reachedX = false;
    /// The multiplier of the zone that ended the level; -1 while none did (an ending out of bricks
    /// before "AfterOne" takes no zone). Read by tools; no rule depends on it.
    int zoneX = -1;

    /// Seconds without headway after which a runner that runs is stopped for good.
    static constexpr float STALL_SECONDS = 0.5f;

    // --- Bricks and building -------------------------------------------------------------------------
    /// The carried stack, bottom first; entry 0 is the base brick (set by ChangeBrick).
    std::vector<Ref<GameObject>> bricks;
    int picked = 0;
    /// The ladder pieces laid since the list was last released; empty is "none".
    std::vector<Ref<Rigidbody>> activeLadders;
    Ref<GameObject> floor;
    Ref<GameObject> stair;
    Ref<GameObject> ladder;
    Ref<GameObject> brickPicks;

    // --- Looks -------------------------------------------------------------------------------------
    MaterialPtr wrongMaterial;
    MaterialPtr characterMaterial;
    Ref<GameObject> particle;
    /// Index 0 the runner's, index 1 the pick screen preview's (given by the camera rig).
    std::vector<Ref<Animator>> animators;

    // --- Skins -------------------------------------------------------------------------------------
    std::vector<Ref<GameObject>> characters;
    /// The skeleton mapping per character, by name; the animators take it as their avatar.
    std::vector<std::string> avatars;
    std::vector<Ref<GameObject>> char1Stuff;
    std::vector<Ref<GameObject>> charactersPreview;
    std::vector<Ref<GameObject>> bricksPreview;
    std::vector<Ref<GameObject>> brickSkins;
    std::vector<Ref<GameObject>> floorSkins;
    std::vector<Ref<GameObject>> stairSkins;
    std::vector<Ref<GameObject>> ladderSkins;

    /// 0.076874994: one brick's height on the stack.
    static constexpr float BRICK_STEP = 0.076874994f;

    static void Reflect(TypeBuilder<MainCharacter>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(Collider& other) override;
    void OnControllerColliderHit(const ControllerHit& hit) override;

    // main_character.cpp
    /// 1 − distance to the finish line ÷ that distance at the start, unclamped (negative while
    /// farther than at the start); 0 without a finish line.
    float DistanceProgress() const;
    void SetAnimationState(const std::string& state);
    void PlayAnimAfterTime(std::string animName, float waitTime);

    // brick_stack.cpp
    void AddBrick();
    void DeleteBrick();
    void DropBricks();
    void DropFiveBricks();

    // building.cpp
    void BuildFloor();
    void BuildStair();
    void BuildLadder();

    // contacts.cpp
    Sequence Hit();
    void EndHit();
    void Dead();

    // finish.cpp
    void TryEndGame();
    void LevelFinished(int x);
    /// A multiplier zone's number: the largest n from 50 down to 0 written in its name, else 0.
    static int MultiplierOf(std::string_view zoneName);

    // skins.cpp
    void ChangeCharacter();
    void ChangeColor();
    void ChangeBrick(bool initCall);

private:
    // main_character.cpp
    void ReadBuildInput();
    void ReportProgress();
    /// The build buttons show released once the first finger lifts.
    void ReleaseTouch();
    void FollowCamera();
    /// Ends the run of a runner held against a wall or a step it did not build up.
    void CheckHeadway(float intended);
    Sequence PlayAnimAfterTimeSequence(std::string animName, float waitTime);

    // brick_stack.cpp
    void RestoreBaseBrick();
    /// A copy of a dropped base brick, left inactive where the base brick sits, for the next pick-up.
    Ref<GameObject> spareBaseBrick_;

    // building.cpp
    Sequence ReinitBuild(std::string buildState);
    /// Ends the running cool-down at this build call when it ran out at least a 60 Hz frame ago.
    void CatchUpCoolDown();
    // Bookkeeping of the cool-downs, not game state: 0 is none.
    int coolDowns_ = 0;
    int pendingCoolDown_ = 0;
    int overtakenCoolDown_ = 0;
    double coolDownEnd_ = 0;
    Sequence MoveUp(Ref<BoxCollider> collider);
    Sequence DropRigidBodyAfterTime(Ref<Rigidbody> rig, float time);

    // contacts.cpp
    Sequence DestroyDiamond(Ref<GameObject> obj);
    Sequence UnparentCamera(int newPhase);
    void Turn(GameObject& trigger);
    void PivotParentOnCharacter();
    void GiveWay(GameObject& obstacle);
    Ref<GameObject> turnTrigger_;

    // finish.cpp
    void MultiplierZone(const std::string& name);
    // The trigger handler's way into the zone, for tests that have no zone contact to drive.
    friend struct MultiplierZoneProbe;

    // skins.cpp
    // The preview models are the camera rig's; whichever of the two starts first takes them over.
    void TakePreviewFromRig();

    // main_character.cpp
    Vec3 lastPosition_;
    float stalled_ = 0;

    static inline Ref<MainCharacter> instance_;
};

/// Hides a decoration object on 32-bit processes.
class Env : public Component {
public:
    Ref<GameObject> env;

    static void Reflect(TypeBuilder<Env>& t) { t.Field("env", &Env::env); }
    void Start() override;
};

}  // namespace qb
