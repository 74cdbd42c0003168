// quenbrook save show: the stored record as JSON. It only reads: a damaged file stays as it is.
#include <cstdio>

#include "game/save.h"
#include "main/options.h"
#include "platform/device/device.h"
#include "platform/device/file_store.h"

namespace qb {

int RunSaveShow(const CommonOptions& options) {
    const std::filesystem::path dir = options.dataDir.empty() ? Device::DefaultDataDir() : options.dataDir;
    const std::filesystem::path path = dir / SaveFormat::FILE_NAME;
    if (!FileStore::Exists(path)) {
        std::fprintf(stderr, "no save file at %s\n", path.c_str());
        return 1;
    }
    std::string why;
    Save record;
    auto bytes = FileStore::Read(path, SaveFormat::MAX_BYTES, why);
    if (!bytes) {
        std::fprintf(stderr, "cannot read the save file: %s\n", why.c_str());
        return 1;
    }
    if (!DecodeSave(*bytes, record, why)) {
        std::fprintf(stderr, "the save file %s is damaged: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s\n", SaveToJson(record).dump(2).c_str());
    return 0;
}

}  // namespace qb
