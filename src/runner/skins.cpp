#include "runner/main_character.h"

namespace qb {

void MainCharacter::ChangeCharacter() {}
void MainCharacter::ChangeColor() {}
void MainCharacter::ChangeBrick(bool) {}

}  // namespace qb
