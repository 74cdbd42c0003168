#include "runner/main_character.h"

namespace qb {

void MainCharacter::Reflect(TypeBuilder<MainCharacter>& t) {
    t.Field("walkSpeed", &MainCharacter::walkSpeed)
        .Field("moveDirection", &MainCharacter::moveDirection)
        .Field("gravity", &MainCharacter::gravity)
        .Field("highGravity", &MainCharacter::highGravity)
        .Field("finishLine", &MainCharacter::finishLine)
        .Field("cam", &MainCharacter::cam)
        .Field("cameraRefPoint", &MainCharacter::cameraRefPoint)
        .Field("rotObject", &MainCharacter::rotObject)
        .Field("bricks", &MainCharacter::bricks)
        .Field("floor", &MainCharacter::floor)
        .Field("stair", &MainCharacter::stair)
        .Field("ladder", &MainCharacter::ladder)
        .Field("brickPicks", &MainCharacter::brickPicks)
        .Field("wrongMaterial", &MainCharacter::wrongMaterial)
        .Field("particle", &MainCharacter::particle)
        .Field("animators", &MainCharacter::animators)
        .Field("characters", &MainCharacter::characters)
        .Field("avatars", &MainCharacter::avatars)
        .Field("char1Stuff", &MainCharacter::char1Stuff)
        .Field("charactersPreview", &MainCharacter::charactersPreview)
        .Field("bricksPreview", &MainCharacter::bricksPreview)
        .Field("brickSkins", &MainCharacter::brickSkins)
        .Field("floorSkins", &MainCharacter::floorSkins)
        .Field("stairSkins", &MainCharacter::stairSkins)
        .Field("ladderSkins", &MainCharacter::ladderSkins);
}

void MainCharacter::Awake() { instance_ = this; }

void MainCharacter::OnDestroy() {
    if (instance_.Get() == this) instance_ = nullptr;
}

void MainCharacter::Start() {}
void MainCharacter::Update() {}
void MainCharacter::SetAnimationState(const std::string&) {}
void MainCharacter::PlayAnimAfterTime(std::string, float) {}

void Env::Start() {}

}  // namespace qb
