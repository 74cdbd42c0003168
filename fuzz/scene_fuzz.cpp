// libFuzzer target for the scene loader: the input is a scene file, built with the game's components
// and the built prefabs into a staging area that is then thrown away. A file with a fault must be refused
// with a message; nothing may crash, hang or grow without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/register.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace {

struct World {
    std::filesystem::path dir;
    std::filesystem::path scene;
    std::unique_ptr<qb::Engine> engine;

    World() {
        char name[] = "/tmp/quenbrook-scene-fuzz-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        dir = name;
        scene = dir / "Fuzz.json";
        qb::Log::SetSink([](qb::LogLevel, std::string_view) {});
        qb::RegisterGameComponents();
        qb::EngineConfig config;
        config.device.dataDir = dir;
        config.resourceDir = QB_FUZZ_RESOURCE_DIR;
        engine = std::make_unique<qb::Engine>(config);
    }
    ~World() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    {
        std::ofstream out(world.scene, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }
    std::string error;
    world.engine->BeginStaging();
    bool built = qb::scene::BuildScene(*world.engine, world.scene, error);
    world.engine->AbortStaging();
    if (!built && error.empty()) {
        std::fprintf(stderr, "scene_fuzz: a refused scene gives no message\n");
        std::abort();
    }
    return 0;
}
