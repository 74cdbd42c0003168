#include "bot/recording.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/component_type.h"
#include "platform/core/one_line.h"
#include "runner/main_character.h"

namespace qb {

namespace {

using nlohmann::json;

// Indexed by the value of TouchPhase, for writing and for reading, so the order must match that
// enumeration. "Ended" stands at index 3 and is read back as the phase with value 3.
constexpr std::array<const char*, 5> PHASE_NAMES = {"Began", "Moved", "Stationary", "Ended", "Canceled"};

/// FNV-1a taken a 64-bit word at a time over exact bytes: the same on every build, unlike std::hash,
/// and cheap enough to run over every object of a level.
struct Hasher {
    uint64_t value = 14695981039346656037ull;
    // Xor first, then multiply, with unsigned wrap-around; the order of the words therefore
    // changes the result.
    void Word(uint64_t w) { value = (value ^ w) * 1099511628211ull; }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            // The copy avoids reading a 64-bit word from an address that may not be aligned for
            // one.
            uint64_t w;
            std::memcpy(&w, p, 8);
            Word(w);
        }
        // The 0 to 7 bytes left over go in as one zero-padded word, also when there are none.
        // Twelve bytes thus make two words: one full, one with 4 bytes and 4 zeros. The padding
        // hides the exact length, which is why Text hashes the size first.
        uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        Word(tail);
    }
    void Int(int64_t v) { Word(static_cast<uint64_t>(v)); }
    // Through memcpy: the browser build's C++ library has no std::bit_cast.
    void Float(float f) {
        // The bit pattern is hashed, not the value, so the smallest difference in a float shows,
        // and 0.0 and -0.0 count as different.
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        Word(w);
    }
    void Double(double d) {
        uint64_t w;
        std::memcpy(&w, &d, sizeof w);
        Word(w);
    }
    void Text(const std::string& s) {
        // The length keeps neighbouring strings apart: "ab" then "c" must not hash like "a" then
        // "bc".
        Int(static_cast<int64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
};

// Goes depth first, the parent before its children, so a change in the order of siblings changes
// the hash as well as a change in an object.
void HashObject(Hasher& h, const GameObject& object) {
    h.Text(object.Name());
    h.Int(object.ActiveSelf());
    const Vec3 p = object.GetTransform().Position();
    h.Float(p.x);
    h.Float(p.y);
    h.Float(p.z);
    for (Transform* child : object.GetTransform().Children()) HashObject(h, child->GetGameObject());
}

/// The fields whose values are plain data; references and resources are followed elsewhere.
void HashFields(Hasher& h, const ComponentType& type, Component* component) {
    if (!component) {
        // A missing component still adds a word, so a run without it differs from one where the
        // hash simply went on.
        h.Int(-1);
        return;
    }
    for (const FieldInfo& f : type.fields) {
        // The address is untyped; each case must cast it to the type that its kind stands for.
        void* at = f.address(*component);
        switch (f.kind) {
            case FieldKind::Bool:
                h.Int(*static_cast<bool*>(at));
                break;
            case FieldKind::Int:
                h.Int(*static_cast<int*>(at));
                break;
            case FieldKind::Float:
                h.Float(*static_cast<float*>(at));
                break;
            case FieldKind::String:
                h.Text(*static_cast<std::string*>(at));
                break;
            case FieldKind::Vec2:
                h.Bytes(at, sizeof(Vec2));
                break;
            case FieldKind::Vec3:
                h.Bytes(at, sizeof(Vec3));
                break;
            case FieldKind::Color:
                h.Bytes(at, sizeof(Color));
                break;
            default:
                // Fields of other kinds, such as Enum and Resource, add nothing to the hash.
                continue;
        }
    }
}

// A character's position here is its six-bit value: the encoder indexes the string and the decoder
// searches it. The padding character '=' is left out on purpose of the search, so a misplaced one
// is refused like any foreign character.
const std::string B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// Reads one input line's fields into a frame; false with the reason.
bool ReadInput(const json& line, InputFrame& frame, std::string& why) {
    // Goes over the keys present rather than asking for known ones, so a misspelled field is an
    // error instead of input that silently goes missing.
    for (const auto& [key, value] : line.items()) {
        // ReadRecording has already checked and read the frame number.
        if (key == "f") continue;
        if (key == "touches") {
            // The comma operator sets the reason and then returns false; the same form is used for
            // the other errors here and in ReadHeader.
            if (!value.is_array()) return why = "\"touches\" is not a list", false;
            for (const json& t : value) {
                if (!t.is_array() || t.size() != 4 || !t[0].is_number_integer() || !t[1].is_string() ||
                    !t[2].is_number() || !t[3].is_number())
                    return why = "a touch is not [finger, phase, x, y]", false;
                Touch touch;
                touch.fingerId = t[0].get<int>();
                const std::string phase = t[1].get<std::string>();
                auto it = std::find(PHASE_NAMES.begin(), PHASE_NAMES.end(), phase);
                if (it == PHASE_NAMES.end()) return why = "unknown touch phase \"" + phase + "\"", false;
                // The index in the name table becomes the enumeration value.
                touch.phase = static_cast<TouchPhase>(it - PHASE_NAMES.begin());
                touch.position = {t[2].get<float>(), t[3].get<float>()};
                frame.touches.push_back(touch);
            }
        } else if (key == "held" || key == "down") {
            auto& keys = key == "held" ? frame.keysHeld : frame.keysDown;
            if (!value.is_array()) return why = "\"" + key + "\" is not a list", false;
            for (const json& k : value) {
                if (!k.is_string()) return why = "a key in \"" + key + "\" is not a name", false;
                keys.push_back(k.get<std::string>());
            }
        } else {
            return why = "unknown field \"" + key + "\"", false;
        }
    }
    return true;
}

bool ReadHeader(const json& line, RecordingHeader& h, std::string& why) {
    static const std::set<std::string> known = {"replay",    "seed",   "system",    "is64Bit",  "screen",
                                                "frameTime", "save",   "resources", "overlays", "content",
                                                "country",   "adFill", "adDelay",   "physics"};
    for (const auto& [key, value] : line.items())
        if (!known.contains(key)) return why = "unknown field \"" + key + "\" in the header", false;
    if (!line.contains("replay")) return why = "not a recording: the header's \"replay\" is missing", false;
    if (line["replay"] != RECORDING_VERSION)
        return why =
                   "format version " + line["replay"].dump() + " is not " + std::to_string(RECORDING_VERSION),
               false;
    const json& screen = line.value("screen", json());
    if (!line.value("seed", json()).is_number_unsigned() || !line.value("system", json()).is_string() ||
        !line.value("is64Bit", json()).is_boolean() || !line.value("frameTime", json()).is_number() ||
        !screen.is_array() || screen.size() != 2 || !screen[0].is_number_integer() ||
        !screen[1].is_number_integer())
        return why = "the header needs seed, system, is64Bit, screen [w, h] and frameTime", false;
    h.seed = line["seed"].get<uint64_t>();
    h.system = line["system"].get<std::string>();
    h.is64Bit = line["is64Bit"].get<bool>();
    h.screenWidth = screen[0].get<int>();
    h.screenHeight = screen[1].get<int>();
    h.frameTime = line["frameTime"].get<float>();
    if (!(h.frameTime > 0 && h.frameTime < 1)) return why = "frameTime is not between 0 and 1 s", false;
    if (line.contains("save") && !line["save"].is_null()) {
        if (!line["save"].is_string()) return why = "\"save\" is not base64 text", false;
        h.save = Base64Decode(line["save"].get<std::string>());
        if (!h.save) return why = "\"save\" is not base64 text", false;
    }
    // What it played on; a recording without these plays on whatever it is given.
    if (line.contains("resources") && !line["resources"].is_null()) {
        if (!line["resources"].is_string()) return why = "\"resources\" is not a directory", false;
        h.resources = line["resources"].get<std::string>();
    }
    if (line.contains("overlays")) {
        if (!line["overlays"].is_array()) return why = "\"overlays\" is not a list of directories", false;
        for (const json& dir : line["overlays"]) {
            if (!dir.is_string()) return why = "\"overlays\" is not a list of directories", false;
            h.overlays.push_back(dir.get<std::string>());
        }
    }
    if (line.contains("content") && !line["content"].is_null()) {
        const json& c = line["content"];
        if (!c.is_string() || c.get<std::string>().size() != 16 ||
            c.get<std::string>().find_first_not_of("0123456789abcdef") != std::string::npos)
            return why = "\"content\" is not 16 hex digits", false;
        h.content = std::stoull(c.get<std::string>(), nullptr, 16);
    }
    if (line.contains("country") && !line["country"].is_null()) {
        if (!line["country"].is_string()) return why = "\"country\" is not a country code", false;
        h.country = line["country"].get<std::string>();
    }
    if (line.contains("adFill") && !line["adFill"].is_null()) {
        const json& v = line["adFill"];
        if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1))
            return why = "\"adFill\" is not a number from 0 to 1", false;
        h.adFill = v.get<double>();
    }
    if (line.contains("adDelay") && !line["adDelay"].is_null()) {
        const json& v = line["adDelay"];
        if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 3600))
            return why = "\"adDelay\" is not a number of seconds from 0 to 3600", false;
        h.adDelay = v.get<float>();
    }
    // Recordings from before the field fed Bullet in its original order.
    h.physics = 1;
    if (line.contains("physics")) {
        const json& v = line["physics"];
        if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > PHYSICS_REVISION)
            return why = "\"physics\" is not a revision from 1 to " + std::to_string(PHYSICS_REVISION), false;
        h.physics = v.get<int>();
    }
    return true;
}

}  // namespace

// Pads with zeros to 16 digits, so 255 gives "00000000000000ff"; the readers above and below
// insist on that length. The buffer's 17th byte is for the terminator.
std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Collects the files first and hashes them afterwards: the map sorts by relative path, so the
// order in which a file system lists a directory has no effect on the result.
uint64_t ContentHash(const std::vector<std::filesystem::path>& roots) {
    namespace fs = std::filesystem;
    // Every scene file by its resource path, from the first root that has it, as look-ups find them.
    std::map<std::string, fs::path> files;
    for (const fs::path& root : roots) {
        for (const char* dir : {"Scenes", "Prefabs"}) {
            std::error_code ec;
            // A root without this directory sets ec, which skips the loop instead of throwing.
            for (fs::recursive_directory_iterator it(root / dir, ec), end; !ec && it != end;
                 it.increment(ec)) {
                const std::string name = it->path().filename().string();
                // Plans are left out by name, so a changed plan does not change the hash.
                if (!it->is_regular_file(ec) || !name.ends_with(".json") || name.ends_with(".plan.json"))
                    continue;
                // emplace leaves an existing entry alone, so a file in an earlier root hides one
                // with the same relative path in a later root. The generic form uses forward
                // slashes on every platform.
                files.emplace(it->path().lexically_relative(root).generic_string(), it->path());
            }
        }
    }
    Hasher h;
    for (const auto& [relative, file] : files) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        // The file is opened at its end, so tellg gives the size. It gives -1 when the file did
        // not open; the maximum turns that into an empty string.
        std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Cuts the text to what was really read, so no filler bytes get into the hash.
        bytes.resize(static_cast<size_t>(in.gcount()));
        h.Text(relative);
        h.Text(bytes);
    }
    return h.value;
}

uint64_t HashState(Engine& engine) {
    Hasher h;
    h.Int(engine.GetTime().frameCount);
    h.Double(engine.GetTime().time);
    h.Text(engine.ActiveSceneName());
    // The next draw, from a copy so hashing draws nothing: a replay must be where the run was.
    RandomGenerator probe = engine.GetRandom();
    h.Int(probe.Next());
    for (const GameObject* root : engine.RootObjects()) HashObject(h, *root);
    HashFields(h, ComponentType::Of<MainCharacter>(), MainCharacter::Instance());
    HashFields(h, ComponentType::Of<Singleton>(), Singleton::Instance());
    h.Text(HUD::Instance() ? std::string(HudStateName(HUD::Instance()->state)) : std::string("-"));
    return h.value;
}

// Turns each three bytes into four characters: "Man" gives "TWFu". Empty input gives empty text.
std::string Base64Encode(const std::string& bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte of 128 or more would otherwise
        // spread ones over the higher bits.
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += B64[(v >> s) & 63];
    }
    // One or two bytes are left. For "M", v is 0x4D0000, its top two groups are 19 and 16, and the
    // result is "TQ==". With two bytes the third group carries data and only the last place is
    // padded.
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += B64[(v >> 18) & 63];
        out += B64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? B64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Takes padded text without line breaks and refuses everything else. "TQ==" gives v = 0x4D0000 and
// two pads, so one byte, "M", comes out.
std::optional<std::string> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // Padding only at the very end, and at most two.
            if (c == '=' && i + 4 == text.size() && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++pad;
                // The shift stands in for the missing digit and keeps the other bits in their
                // places.
                v <<= 6;
                continue;
            }
            const size_t d = B64.find(c);
            if (d == std::string::npos || pad > 0) return std::nullopt;
            v = v << 6 | static_cast<uint32_t>(d);
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>((v >> 8) & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return out;
}

namespace {

/// A frame number from 0 to MAX_RECORDING_FRAMES; none for anything else (a fraction, a negative or
/// huge number that an int would wrap).
std::optional<int> FrameNumber(const json& value) {
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= MAX_RECORDING_FRAMES
                   ? std::optional(static_cast<int>(value.get<uint64_t>()))
                   : std::nullopt;
    if (value.is_number_integer()) {
        const int64_t n = value.get<int64_t>();
        return n >= 0 && n <= MAX_RECORDING_FRAMES ? std::optional(static_cast<int>(n)) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Recording> ReadRecording(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    Recording rec;
    std::string text, why;
    int lineNo = 0, lastFrame = 0;
    bool ended = false;
    auto fail = [&](const std::string& what) {
        error = OneLine(file.string() + ":" + std::to_string(lineNo) + ": " + what, 400);
        return std::nullopt;
    };
    while (std::getline(in, text)) {
        ++lineNo;
        const json line = json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object()) return fail("not a JSON object");
        if (ended) return fail("a line after the end line");
        if (lineNo == 1) {
            if (!ReadHeader(line, rec.header, why)) return fail(why);
            continue;
        }
        if (line.contains("end")) {
            const std::optional<int> end = FrameNumber(line["end"]);
            if (line.size() != 1 || !end || *end < lastFrame)
                return fail("the end line needs the frame count, at least the last frame named and at most " +
                            std::to_string(MAX_RECORDING_FRAMES));
            rec.frames = *end;
            ended = true;
            continue;
        }
        const std::optional<int> number = line.contains("f") ? FrameNumber(line["f"]) : std::nullopt;
        if (!number) return fail("no frame number \"f\" from 1 to " + std::to_string(MAX_RECORDING_FRAMES));
        const int frame = *number;
        if (frame < 1 || frame < lastFrame)
            return fail("frame " + std::to_string(frame) + " is out of order");
        if (line.contains("hash")) {
            const json& hash = line["hash"];
            if (line.size() != 2 || !hash.is_string() || hash.get<std::string>().size() != 16 ||
                hash.get<std::string>().find_first_not_of("0123456789abcdef") != std::string::npos)
                return fail("a hash line is {\"f\": frame, \"hash\": 16 hex digits}");
            rec.hashes.emplace_back(frame, std::stoull(hash.get<std::string>(), nullptr, 16));
        } else {
            if (rec.inputs.contains(frame))
                return fail("frame " + std::to_string(frame) + " has input twice");
            if (!ReadInput(line, rec.inputs[frame], why)) return fail(why);
        }
        lastFrame = frame;
    }
    if (lineNo == 0) return fail("empty, no header");
    if (!ended) return fail("ends without its end line (cut short?)");
    return rec;
}

// Truncates a file that is already there. Binary mode keeps the line ends the same on every
// platform.
bool RecordingLog::Open(const std::filesystem::path& file) {
    out_.open(file, std::ios::binary | std::ios::trunc);
    return out_.good();
}

void RecordingLog::WriteHeader(const RecordingHeader& h) {
    json line = {{"replay", RECORDING_VERSION},
                 {"seed", h.seed},
                 {"system", h.system},
                 {"is64Bit", h.is64Bit},
                 {"screen", {h.screenWidth, h.screenHeight}},
                 {"frameTime", h.frameTime}};
    line["save"] = h.save ? json(Base64Encode(*h.save)) : json(nullptr);
    line["resources"] = h.resources ? json(*h.resources) : json(nullptr);
    line["overlays"] = h.overlays;
    line["content"] = h.content ? json(Hex(*h.content)) : json(nullptr);
    line["country"] = h.country ? json(*h.country) : json(nullptr);
    line["adFill"] = h.adFill ? json(*h.adFill) : json(nullptr);
    line["adDelay"] = h.adDelay ? json(*h.adDelay) : json(nullptr);
    line["physics"] = h.physics;
    out_ << line.dump() << '\n';
}

void RecordingLog::WriteInput(int frame, const InputFrame& input) {
    // Set before the early return, so that the end line also counts frames without input.
    frames_ = frame;
    if (input.touches.empty() && input.keysHeld.empty() && input.keysDown.empty()) return;
    // Written by hand: this runs most frames of a level, a JSON tree per line costs more than the frame
    // can spare. %.9g gives a float back exactly.
    char buf[96];
    std::string line = "{\"f\":" + std::to_string(frame);
    if (!input.touches.empty()) {
        line += ",\"touches\":[";
        for (size_t i = 0; i < input.touches.size(); ++i) {
            const Touch& t = input.touches[i];
            // Even with the longest integer, phase name and floats a touch takes 59 characters, so
            // it fits the buffer.
            std::snprintf(buf, sizeof buf, "%s[%d,\"%s\",%.9g,%.9g]", i ? "," : "", t.fingerId,
                          PHASE_NAMES[static_cast<size_t>(t.phase)], t.position.x, t.position.y);
            line += buf;
        }
        line += ']';
    }
    // Key names go through the JSON library for their quotes and escapes.
    if (!input.keysHeld.empty()) line += ",\"held\":" + json(input.keysHeld).dump();
    if (!input.keysDown.empty()) line += ",\"down\":" + json(input.keysDown).dump();
    out_ << line << "}\n";
}

// The hash is text because many JSON readers keep numbers as doubles, which cannot hold all 64
// bits. It must be written before the input of a later frame, or ReadRecording finds the frames
// out of order.
void RecordingLog::WriteHash(int frame, uint64_t hash) {
    out_ << json{{"f", frame}, {"hash", Hex(hash)}}.dump() << '\n';
}

RecordingLog::~RecordingLog() {
    // A log that was never opened has nothing to end.
    if (out_.is_open()) out_ << json{{"end", frames_}}.dump() << '\n';
}

// The inner source has to fill the frame before it is logged. The counter is raised first, so the
// first sample is frame 1.
void RecordingInput::Sample(InputFrame& frame) {
    inner_->Sample(frame);
    log_->WriteInput(++frame_, frame);
}

void ReplayInput::Sample(InputFrame& frame) {
    // The frame may still hold the previous input; without clearing it, a key would stay held
    // through frames that have no entry.
    frame.touches.clear();
    frame.keysHeld.clear();
    frame.keysDown.clear();
    auto it = recording_->inputs.find(++frame_);
    if (it != recording_->inputs.end()) frame = it->second;
}

void StateHasher::Render() {
    const int frame = engine_.GetTime().frameCount;
    // Frame 0 is excluded because 0 is divisible by every interval; the first hash comes at frame
    // HASH_EVERY.
    if (frame > 0 && frame % HASH_EVERY == 0) onHash_(frame, HashState(engine_));
}

// Looks through one recording wrapper. A dynamic_cast of null gives null, so a null source gives
// null as well. The result still belongs to the source.
ScriptedInput* FindScriptedInput(InputSource* source) {
    if (auto* recording = dynamic_cast<RecordingInput*>(source)) source = &recording->Inner();
    return dynamic_cast<ScriptedInput*>(source);
}

}  // namespace qb
