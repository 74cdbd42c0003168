#pragma once
// The desktop's platform: sound through the output device (silent when none opens), addresses
// handed to the desktop's browser and a web client on the network. The window driver joins it with the
// window.
#include "platform/app/platform.h"

namespace qb {

Platform DesktopPlatform();

}  // namespace qb
