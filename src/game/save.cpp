/*
 * Turns a Save into the bytes of the save file and back, and brings loaded values within bounds.
 * Encoding writes a BSON document with a zero checksum and then patches the real CRC into its last
 * bytes. Decoding goes the other way in stages: frame and checksum first, then the BSON parse,
 * then class and version, then the fields, with the first failure leaving its reason in a shared
 * string. ForEachField ties the two directions together, so a field added there is written, read
 * and printed alike.
 */
#include "game/save.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace qb {

namespace {

using ordered_json = nlohmann::ordered_json;

// The checksum entry ends the document: type 0x10 (int32), the key "checksum" with its terminator,
// four bytes of value, then the document's own terminating zero.
constexpr char CHECKSUM_KEY[] = "checksum";
// 1 + 9 + 4 + 1 = 15 bytes: sizeof counts the key's terminator along with its eight letters.
constexpr size_t CHECKSUM_TAIL = 1 + sizeof(CHECKSUM_KEY) + 4 + 1;

/// Calls visit(name, field) for every field of the record, in declaration order: the one list of fields
/// that encoding, decoding and printing share.
template <class Record, class Visit>
void ForEachField(Record& s, Visit&& visit) {
    // These names are the keys in the file. Under a new name, a field in an existing record would
    // be skipped as unknown and its default used instead.
    visit("currentLevel", s.currentLevel);
    visit("coins", s.coins);
    visit("disableVib", s.disableVib);
    visit("disableSounds", s.disableSounds);
    visit("asked", s.asked);
    visit("agreed", s.agreed);
    visit("rated", s.rated);
    visit("currentCharacter", s.currentCharacter);
    visit("currentColor", s.currentColor);
    visit("currentBrick", s.currentBrick);
    visit("charsOwned", s.charsOwned);
    visit("colorsOwned", s.colorsOwned);
    visit("bricksOwned", s.bricksOwned);
}

// A plain function wins over the template below when both match, so lists come here. The loop
// copies into a real bool because iterating a vector<bool> gives proxy objects, not values.
ordered_json ToJson(const std::optional<std::vector<bool>>& list) {
    if (!list) return nullptr;
    ordered_json array = ordered_json::array();
    for (bool b : *list) array.push_back(b);
    return array;
}
template <class T>
ordered_json ToJson(const T& value) {
    return value;
}

// Goes from the highest byte down: 2c 01 00 00 gives 0x12c, which is 300. The cast to uint8_t
// stops a negative char from spreading its sign bits over the bytes already read.
uint32_t ReadLe32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

void WriteLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

uint32_t Crc32(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

/// Checks the frame of the document (size, terminator, checksum) before anything parses it.
bool CheckFrame(std::string_view bytes, std::string& why) {
    if (bytes.empty()) {
        why = "the file is empty";
        return false;
    }
    // At least 19 bytes: the 4 of the length and the 15 of the tail. With fewer, the reads and the
    // size subtractions below would run outside the buffer.
    if (bytes.size() < 4 + CHECKSUM_TAIL) {
        why = "the record is cut short (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    // A BSON document opens with its own total length, these four bytes included, so it must equal
    // the size of the file.
    uint32_t declared = ReadLe32(bytes.data());
    if (declared != bytes.size()) {
        why = declared > bytes.size() ? "the record is cut short (" + std::to_string(bytes.size()) + " of " +
                                            std::to_string(declared) + " bytes)"
                                      : "the file holds more than one record";
        return false;
    }
    const char* tail = bytes.data() + bytes.size() - CHECKSUM_TAIL;
    if (tail[0] != 0x10 || std::memcmp(tail + 1, CHECKSUM_KEY, sizeof(CHECKSUM_KEY)) != 0 ||
        bytes.back() != 0) {
        why = "the record has no checksum";
        return false;
    }
    // The sum covers the bytes before the checksum entry, among them the length at the front,
    // exactly as EncodeSave computed it.
    if (Crc32(bytes.substr(0, bytes.size() - CHECKSUM_TAIL)) != ReadLe32(tail + 1 + sizeof(CHECKSUM_KEY))) {
        why = "the checksum does not match";
        return false;
    }
    return true;
}

/// Reads known fields from the document; the first one of the wrong type makes the record unreadable.
struct FieldReader {
    const ordered_json& doc;
    std::string& why;

    const ordered_json* Find(const char* name) const {
        auto it = doc.find(name);
        return it == doc.end() ? nullptr : &*it;
    }
    void operator()(const char* name, int32_t& out) const {
        const ordered_json* v = Find(name);
        // A missing field keeps the default its Save was built with. After a first fault the
        // remaining fields are skipped, so `why` keeps naming that one.
        if (!v || !why.empty()) return;
        constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        // Unsigned values are compared as unsigned: 18446744073709551615 read as int64_t would
        // turn into -1 and pass the range test.
        bool ok = v->is_number_unsigned()
                      ? v->get<uint64_t>() <= uint64_t{hi}
                      : v->is_number_integer() && v->get<int64_t>() >= lo && v->get<int64_t>() <= hi;
        if (ok) {
            out = static_cast<int32_t>(v->get<int64_t>());
        } else {
            why = std::string("field ") + name + " is not a 32-bit integer";
        }
    }
    void operator()(const char* name, bool& out) const {
        const ordered_json* v = Find(name);
        if (!v || !why.empty()) return;
        if (v->is_boolean()) {
            out = v->get<bool>();
        } else {
            why = std::string("field ") + name + " is not a boolean";
        }
    }
    void operator()(const char* name, std::optional<std::vector<bool>>& out) const {
        const ordered_json* v = Find(name);
        if (!v || !why.empty()) return;
        if (v->is_null()) {
            out.reset();
            return;
        }
        std::vector<bool> list;
        bool ok = v->is_array();
        // Collected in a local list, so one entry of another type rejects the whole field and
        // leaves `out` as it was.
        for (size_t i = 0; ok && i < v->size(); ++i) {
            ok = (*v)[i].is_boolean();
            if (ok) list.push_back((*v)[i].get<bool>());
        }
        if (ok) {
            out = std::move(list);
        } else {
            why = std::string("field ") + name + " is not a list of booleans";
        }
    }
};

bool CheckHeader(const ordered_json& doc, std::string& why) {
    auto cls = doc.find("class");
    if (cls == doc.end() || !cls->is_string()) {
        why = "the record names no class";
        return false;
    }
    if (cls->get<std::string>() != "Save") {
        why = "it holds a \"" + cls->get<std::string>() + "\" record, not a Save";
        return false;
    }
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() < 1) {
        why = "the record has no valid format version";
        return false;
    }
    // A newer version reads like a record with unknown fields: going back to an older build keeps progress.
    return true;
}

}  // namespace

std::string ClampSave(Save& record) {
    std::string changes;
    auto clamp = [&](const char* name, int32_t& value, int32_t lo, int32_t hi) {
        // A currentCharacter of 12 becomes 8 and adds "currentCharacter 12 to 8" to the text;
        // several changes are joined with commas.
        int32_t sound = std::clamp(value, lo, hi);
        if (sound == value) return;
        changes += (changes.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(value) + " to " +
                   std::to_string(sound);
        value = sound;
    };
    clamp("currentLevel", record.currentLevel, 1, SaveLimits::MAX_LEVEL);
    clamp("coins", record.coins, 0, SaveLimits::MAX_COINS);
    clamp("currentCharacter", record.currentCharacter, 0, SaveLimits::ITEMS_PER_CATALOGUE - 1);
    clamp("currentColor", record.currentColor, 0, SaveLimits::ITEMS_PER_CATALOGUE - 1);
    clamp("currentBrick", record.currentBrick, 0, SaveLimits::ITEMS_PER_CATALOGUE - 1);
    return changes;
}

std::string EncodeSave(const Save& record) {
    // The ordered type matters: a plain json object sorts its keys, and the checksum entry would
    // no longer be the last one, where CheckFrame looks for it.
    ordered_json doc = ordered_json::object();
    doc["class"] = "Save";
    doc["version"] = SaveFormat::VERSION;
    ForEachField(record, [&](const char* name, const auto& value) { doc[name] = ToJson(value); });
    doc[CHECKSUM_KEY] = 0;  // an int32 placeholder, filled in below
    std::string bytes;
    ordered_json::to_bson(doc, bytes);
    // The length at the front is already final here, because the placeholder takes the same four
    // bytes as the real value.
    uint32_t crc = Crc32(std::string_view(bytes).substr(0, bytes.size() - CHECKSUM_TAIL));
    // The value sits just before the terminating zero: in a record of 300 bytes it fills offsets
    // 295 to 298.
    WriteLe32(bytes.data() + bytes.size() - 5, crc);
    return bytes;
}

bool DecodeSave(std::string_view bytes, Save& out, std::string& why) {
    why.clear();
    if (!CheckFrame(bytes, why)) return false;
    try {
        // The arguments ask for the whole input to be consumed and for errors to come back as a
        // discarded value instead of an exception.
        ordered_json doc = ordered_json::from_bson(bytes.begin(), bytes.end(), true, false);
        if (doc.is_discarded() || !doc.is_object()) {
            why = "the record is not a BSON document";
            return false;
        }
        if (!CheckHeader(doc, why)) return false;
        // Filled apart from `out`, so a record that fails halfway leaves the caller's untouched.
        Save record;
        ForEachField(record, FieldReader{doc, why});
        if (!why.empty()) return false;
        out = std::move(record);
        return true;
    } catch (const std::exception& e) {
        // The parser should report by value; a damaged record must never take the game down all the same.
        why = std::string("the record cannot be parsed (") + e.what() + ")";
        return false;
    }
}

// Leaves out the class, version and checksum that EncodeSave adds, so this is not the content of
// the file.
nlohmann::ordered_json SaveToJson(const Save& record) {
    ordered_json doc = ordered_json::object();
    ForEachField(record, [&](const char* name, const auto& value) { doc[name] = ToJson(value); });
    return doc;
}

}  // namespace qb
