#include "runner/main_character.h"

namespace qb {

void MainCharacter::TryEndGame() {}
void MainCharacter::LevelFinished(int) {}

}  // namespace qb
