#include <cstdio>

#include "game/register.h"
#include "main/options.h"
#include "platform/app/headless.h"
#include "platform/core/log.h"

namespace qb {

int RunSim(const CommonOptions& options, int frames) {
    RegisterGameComponents();
    Engine engine(options.ToEngineConfig());
    std::string error;
    if (!engine.LoadSceneNow("Boot", &error)) return 1;
    HeadlessDriver driver(engine);
    driver.Step(frames);
    std::printf("ran %d frames, scene %s, %zu objects\n", frames, engine.ActiveSceneName().c_str(),
                engine.ObjectCount());
    return 0;
}

}  // namespace qb
