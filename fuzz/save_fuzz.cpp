// libFuzzer target for the save decoder: any bytes either read as a record or are refused with a reason,
// never crash; a record that reads comes within bounds, and writes and reads back as itself.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/save.h"

namespace {

// The checksum entry that ends every record: type, key, four bytes of CRC, the document's terminator.
constexpr char CHECKSUM_KEY[] = "checksum";
constexpr size_t CHECKSUM_TAIL = 1 + sizeof(CHECKSUM_KEY) + 4 + 1;

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "save_fuzz: %s\n", what);
        std::abort();
    }
}

/// The input with a true size and checksum written over its first and last bytes, so that mutations
/// reach the document parser instead of stopping at the frame check.
std::string Resealed(std::string_view input) {
    std::string bytes(input);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xff);
    char* tail = bytes.data() + bytes.size() - CHECKSUM_TAIL;
    tail[0] = 0x10;
    std::memcpy(tail + 1, CHECKSUM_KEY, sizeof(CHECKSUM_KEY));
    const uInt covered = static_cast<uInt>(bytes.size() - CHECKSUM_TAIL);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), covered));
    for (int i = 0; i < 4; ++i)
        tail[1 + sizeof(CHECKSUM_KEY) + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
    bytes.back() = '\0';
    return bytes;
}

void Check(std::string_view bytes) {
    qb::Save record;
    std::string why;
    if (!qb::DecodeSave(bytes, record, why)) {
        Require(!why.empty(), "a refused record gives no reason");
        return;
    }
    qb::ClampSave(record);
    Require(record.currentLevel >= 1 && record.currentLevel <= qb::SaveLimits::MAX_LEVEL,
            "level out of bounds");
    Require(record.coins >= 0 && record.coins <= qb::SaveLimits::MAX_COINS, "coins out of bounds");
    for (int32_t item : {record.currentCharacter, record.currentColor, record.currentBrick})
        Require(item >= 0 && item < qb::SaveLimits::ITEMS_PER_CATALOGUE, "chosen item out of bounds");
    // The arithmetic the game does on a loaded record; the sanitizer reports an overflow.
    volatile int32_t next = record.currentLevel + 1;
    volatile int32_t rewarded = record.coins + 1000;
    (void)next;
    (void)rewarded;

    qb::Save back;
    Require(qb::DecodeSave(qb::EncodeSave(record), back, why), "a written record does not read back");
    Require(back == record, "a record reads back changed");
    Require(qb::ClampSave(back).empty(), "a clamped record is out of bounds again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Check(input);
    if (size >= 4 + CHECKSUM_TAIL) Check(Resealed(input));
    return 0;
}
