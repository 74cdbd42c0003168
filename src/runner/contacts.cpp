#include "runner/main_character.h"

namespace qb {

void MainCharacter::OnTriggerEnter(Collider&) {}
void MainCharacter::OnControllerColliderHit(const ControllerHit&) {}
Sequence MainCharacter::Hit() { co_return; }
void MainCharacter::EndHit() {}
void MainCharacter::Dead() {}

}  // namespace qb
