#pragma once
// Developer screenshots on F1: screenshot1.png, screenshot2.png, ... in the working directory, never
// overwriting a file that is already there.
#include "platform/core/object.h"

namespace qb {

class TakeScreenshot : public Component {
public:
    int screenshotCount = 0;

    void Update() override;
};

}  // namespace qb
