#pragma once
// Options every sub-command shares.
#include <filesystem>
#include <string>

#include "platform/core/engine.h"

namespace qb {

struct CommonOptions {
    std::filesystem::path dataDir;
    std::filesystem::path resourceDir;
    std::string operatingSystem;
    bool force32Bit = false;

    EngineConfig ToEngineConfig() const {
        EngineConfig c;
        c.device.dataDir = dataDir;
        c.device.operatingSystem = operatingSystem;
        if (force32Bit) c.device.is64Bit = 0;
        c.resourceDir = resourceDir;
        return c;
    }
};

/// Runs the game headless; a non-empty captureFile gets a capture of the last frame.
int RunSim(const CommonOptions& options, int frames, const std::string& captureFile = {});
int RunSaveShow(const CommonOptions& options);

}  // namespace qb
