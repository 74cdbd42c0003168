#pragma once
// The scene component that starts the social service, once per run of the app however many level
// scenes bring one, and tells it whenever the app becomes active.
#include "platform/core/object.h"

namespace qb {

class Analytics : public Component {
public:
    /// The social service still has to be started in this run.
    static inline bool once = true;

    static void Reflect(TypeBuilder<Analytics>&) {}
    void Awake() override;
    void OnApplicationPause(bool paused) override;

    /// The social service's start-up has finished, started or not.
    void SocialInitCallback();
};

}  // namespace qb
