// libFuzzer target for the scene loader, through the engine's own load: the input is a scene file, or
// "P" and a prefab file that a fixed scene instances. A file with a fault must be refused
// with a message of one line, leaving the running scene as it was; nothing may crash, hang or grow
// without bound.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "game/register.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/scene/scene_file.h"

namespace {

namespace fs = std::filesystem;

void Require(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) {
        std::fprintf(stderr, "scene_fuzz: %s %s\n", what, detail.c_str());
        std::abort();
    }
}

// The scene that runs while a fuzzed one is offered: refused, that one must still stand whole.
constexpr const char* BASE = R"({"objects": [{"name": "Keeper", "active": true,
    "children": [{"name": "Child", "position": [1, 2, 3]}]}]})";
constexpr const char* USES_PREFAB = R"({"objects": [{"name": "Holder", "prefab": "Prefabs/FuzzPrefab"}]})";

struct World {
    fs::path dir;
    std::unique_ptr<qb::Engine> engine;
    long long written = 0;

    World() {
        char name[] = "/tmp/quenbrook-scene-fuzz-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        dir = name;
        fs::create_directories(dir / "res" / "Scenes");
        fs::create_directories(dir / "res" / "Prefabs");
        qb::Log::SetSink([](qb::LogLevel, std::string_view) {});
        qb::RegisterGameComponents();
        qb::EngineConfig config;
        config.device.dataDir = dir / "data";
        config.resourceDir = QB_FUZZ_RESOURCE_DIR;
        engine = std::make_unique<qb::Engine>(config);
        engine->AddResourceOverlay(dir / "res");
        Write("Scenes/Base.json", BASE);
        Write("Scenes/UsesPrefab.json", USES_PREFAB);
        LoadBase();
    }
    ~World() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    /// Each write gets a time of its own: the document cache must see a new file every run.
    void Write(const std::string& path, std::string_view bytes) {
        const fs::path file = dir / "res" / path;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            Require(static_cast<bool>(out), "cannot write", file.string());
        }
        fs::last_write_time(file, fs::file_time_type(std::chrono::seconds(1'000'000 + ++written)));
    }

    void LoadBase() {
        std::string error;
        Require(engine->LoadSceneNow("Base", &error), "the base scene does not load:", error);
        // Objects an accepted scene kept alive across loads (a game manager) stay: counted with the base.
        objects = engine->ObjectCount();
        roots = engine->RootObjects().size();
        Require(Intact(), "the base scene is not whole after its load");
    }
    bool Intact() const {
        return engine->ActiveSceneName() == "Base" && engine->Find("Keeper") &&
               engine->Find("Keeper/Child") && engine->RootObjects().size() == roots &&
               engine->ObjectCount() == objects;
    }
    size_t objects = 0, roots = 0;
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
    if (size == 0) return 0;
    World& world = TheWorld();
    const bool prefab = data[0] == 'P';  // a prefab file after the P; anything else is a scene file
    const std::string_view file(reinterpret_cast<const char*>(data) + prefab, size - prefab);
    world.Write(prefab ? "Prefabs/FuzzPrefab.json" : "Scenes/Fuzz.json", file);
    std::string error;
    if (world.engine->LoadSceneNow(prefab ? "UsesPrefab" : "Fuzz", &error)) {
        world.LoadBase();
        return 0;
    }
    Require(!error.empty(), "a refused scene gives no message");
    Require(error.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos,
            "a refusal is more than one line:", error.substr(0, 200));
    Require(error.size() <= 1000, "a refusal runs long:", error.substr(0, 200));
    Require(world.Intact(), "a refused scene changed the running one:", error);
    return 0;
}
