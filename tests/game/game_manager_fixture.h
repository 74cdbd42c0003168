#pragma once
// A harness with the built resources, booted the way the game starts: the Boot scene and its game manager.
#include <gtest/gtest.h>

#include "game/save.h"
#include "game/save_files.h"
#include "game/singleton.h"
#include "support/harness.h"

namespace qb::test {

class GameManagerTest : public ::testing::Test {
protected:
    explicit GameManagerTest(HarnessOptions options = {}) : h(options) {}

    std::filesystem::path SaveFile() const { return h.DataDir() / SaveFormat::FILE_NAME; }
    std::filesystem::path CorruptFile() const { return h.DataDir() / "gamesave.save.corrupt"; }
    void StoreSave(const Save& record) { WriteBytes(SaveFile(), EncodeSave(record)); }

    /// Loads the Boot scene: the game manager is created, loads the save file and asks for its level.
    Singleton& Boot() {
        h.LoadScene("Boot");
        Singleton* manager = Singleton::Instance();
        if (!manager) throw std::runtime_error("the Boot scene made no game manager");
        return *manager;
    }

    Harness h;
};

}  // namespace qb::test
