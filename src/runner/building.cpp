#include "runner/main_character.h"

namespace qb {

void MainCharacter::BuildFloor() {}
void MainCharacter::BuildStair() {}
void MainCharacter::BuildLadder() {}

}  // namespace qb
