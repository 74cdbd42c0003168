// The cost of saving on the frame: SaveGame (the whole record, through the temporary file and the rename)
// and LoadGame, beside a bare in-place write of the same bytes (create or truncate, write, close) and a
// plain temporary-file-and-rename, all in one run and one directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "game/register.h"
#include "game/save.h"
#include "game/singleton.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/file_store.h"

namespace qb {

struct SingletonAccess {
    static bool LoadGame(Singleton& manager) { return manager.LoadGame(); }
};

namespace {

/// A game manager with a save file in a directory of its own, for the whole run.
class World {
public:
    World() {
        char name[] = "/tmp/quenbrook-bench-XXXXXX";
        dir_ = ::mkdtemp(name);
        Log::SetQuiet(true);
        RegisterGameComponents();
        EngineConfig config;
        config.device.dataDir = dir_;
        engine_ = std::make_unique<Engine>(config);
        manager_ = &engine_->CreateObject("GameManager").AddComponent<Singleton>();
        // A player some way into the game: every list present and filled.
        manager_->currentLevel = 37;
        manager_->coins = 1200;
        manager_->charsOwned[4] = manager_->colorsOwned[2] = true;
        manager_->TryUnlockBrick();
        manager_->SaveGame();
    }
    ~World() {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    Singleton& Manager() { return *manager_; }
    const std::filesystem::path& Dir() const { return dir_; }
    std::string SavedBytes() const {
        std::string error;
        return FileStore::Read(Singleton::SavePath(), SaveFormat::MAX_BYTES, error).value_or("");
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<Engine> engine_;
    Singleton* manager_ = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_SaveGame(benchmark::State& state) {
    Singleton& manager = TheWorld().Manager();
    for (auto _ : state) {
        ++manager.coins;  // as on a coin pick-up
        manager.SaveGame();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TheWorld().SavedBytes().size()));
}

void BM_LoadGame(benchmark::State& state) {
    Singleton& manager = TheWorld().Manager();
    for (auto _ : state) benchmark::DoNotOptimize(SingletonAccess::LoadGame(manager));
}

void BM_EncodeSave(benchmark::State& state) {
    Save record;
    record.charsOwned = record.colorsOwned = record.bricksOwned = std::vector<bool>(11, true);
    for (auto _ : state) benchmark::DoNotOptimize(EncodeSave(record));
}

// What saving cost before: the same bytes written over the file in place.
void BM_BareInPlaceWrite(benchmark::State& state) {
    const std::string bytes = TheWorld().SavedBytes();
    const std::string path = (TheWorld().Dir() / "bare.save").string();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("bare write failed");
            break;
        }
        ::close(fd);
    }
}

// For reference: the textbook form, a fresh temporary file each time renamed over the target.
void BM_PlainTempFileAndRename(benchmark::State& state) {
    const std::string bytes = TheWorld().SavedBytes();
    const std::string path = (TheWorld().Dir() / "plain.save").string();
    const std::string tmp = path + ".tmp";
    for (auto _ : state) {
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("plain write failed");
            break;
        }
        ::close(fd);
        std::rename(tmp.c_str(), path.c_str());
    }
}

BENCHMARK(BM_BareInPlaceWrite);
BENCHMARK(BM_SaveGame);
BENCHMARK(BM_LoadGame);
BENCHMARK(BM_PlainTempFileAndRename);
BENCHMARK(BM_EncodeSave);

}  // namespace
}  // namespace qb

BENCHMARK_MAIN();
