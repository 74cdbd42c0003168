#include "runner/main_character.h"

namespace qb {

void MainCharacter::AddBrick() {}
void MainCharacter::DeleteBrick() {}
void MainCharacter::DropBricks() {}
void MainCharacter::DropFiveBricks() {}

}  // namespace qb
