#pragma once

namespace qb {
/// Registers the engine layer's components under the names scene files use. Idempotent.
void RegisterPlatformComponents();
}  // namespace qb
