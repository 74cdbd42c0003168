#include "platform/app/platform.h"

namespace qb {

Platform HeadlessPlatform() {
    // Every slot left empty is the engine's headless default.
    return Platform{.name = "headless"};
}

}  // namespace qb
