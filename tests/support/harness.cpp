#include "support/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "game/register.h"
#include "platform/core/log.h"

namespace qb::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // `create_directory` returns false for a name that already exists, so the loop draws
        // another number until the directory is its own.
        path_ = base / ("quenbrook-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
}

namespace {
EngineConfig MakeConfig(const HarnessOptions& o, const std::filesystem::path& dataDir,
                        const std::shared_ptr<CallLog>& calls) {
    RegisterGameComponents();
    EngineConfig c;
    c.platform.name = "test";
    c.platform.input = o.input;
    c.platform.audio = o.audio;
    c.platform.services = [calls](Engine& e) { return FakeServices::Make(e, calls); };
    // Tests must never start a browser: addresses are recorded, and given to the test if it asks.
    c.platform.openUrl = o.openUrl;
    c.device.operatingSystem = o.operatingSystem;
    c.device.is64Bit = o.is64Bit ? 1 : 0;
    c.device.country = o.country;
    c.device.screenWidth = o.screenWidth;
    c.device.screenHeight = o.screenHeight;
    c.device.dataDir = dataDir;
    c.resourceDir = o.resourceDir.empty() ? std::filesystem::path(QB_TEST_RESOURCE_DIR) : o.resourceDir;
    return c;
}
}  // namespace

// Members are built in declaration order, so the directories and log exist before the engine uses
// them, and are removed after it is destroyed. `input_` is null when a test supplied another kind
// of input.
Harness::Harness(HarnessOptions options)
    : calls_(NewCallLog()),
      engine_(MakeConfig(options, dataDir_.Path(), calls_)),
      input_(dynamic_cast<ScriptedInput*>(engine_.GetInputSource())),
      driver_(engine_),
      services_(engine_, calls_) {
    std::filesystem::create_directories(scratch_.Path() / "Scenes");
    engine_.AddResourceOverlay(scratch_.Path());
    engine_.GetRandom().Seed(options.randomSeed);
}

void Harness::LoadSceneJson(std::string_view json, const std::string& name) {
    auto file = scratch_.Path() / (name + ".json");
    std::ofstream(file) << json;
    std::string error;
    ASSERT_TRUE(engine_.LoadSceneFile(file, name, &error)) << error;
}

void Harness::AddScene(const std::string& name, std::string_view json) {
    AddResource("Scenes/" + name + ".json", json);
}

void Harness::AddResource(const std::string& relativePath, std::string_view content) {
    auto file = scratch_.Path() / relativePath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void Harness::LoadScene(const std::string& name) {
    std::string error;
    ASSERT_TRUE(engine_.LoadSceneNow(name, &error)) << error;
}

GameObject& Harness::Find(std::string_view nameOrPath) {
    GameObject* o = engine_.Find(nameOrPath);
    if (!o) {
        // The fatal assertions need a void function, so the failure is recorded here and the
        // exception ends the test.
        ADD_FAILURE() << "no active object " << nameOrPath;
        throw std::runtime_error("missing object");
    }
    return *o;
}

// The sink captures `this`, so the destructor must put the old one back; nested captures have to
// end in reverse order. Errors land in both lists.
LogCapture::LogCapture() {
    previous_ = Log::SetSink([this](LogLevel level, std::string_view line) {
        lines_.emplace_back(line);
        if (level == LogLevel::Error) errors_.emplace_back(line);
    });
}

LogCapture::~LogCapture() {
    Log::SetSink(previous_);
}

}  // namespace qb::test
