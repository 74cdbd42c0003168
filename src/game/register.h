#pragma once

namespace qb {
/// Registers every component scene files may name: the engine's and the game's. Idempotent.
void RegisterGameComponents();
}  // namespace qb
