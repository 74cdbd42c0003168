#include "bot/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "platform/core/component_type.h"
#include "platform/core/one_line.h"
#include "platform/device/country.h"

namespace qb {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

/// Splits a line into words and "quoted strings"; a # outside quotes starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                why = "unterminated string";
                return false;
            }
            out.push_back({line.substr(i + 1, end - i - 1), true});
            i = end + 1;
        } else {
            size_t end = line.find_first_of(" \t\r#\"", i);
            if (end == std::string::npos) end = line.size();
            out.push_back({line.substr(i, end - i), false});
            i = end;
        }
    }
    return true;
}

bool ParseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

/// "2.5s", "30 frames" (two tokens) at tokens[at...]; advances `at`.
bool ParseDuration(const std::vector<Token>& t, size_t& at, int& frames, std::string& why) {
    if (at >= t.size()) {
        why = "a duration is missing (\"2.5s\" or \"30 frames\")";
        return false;
    }
    const std::string& word = t[at].text;
    double value = 0;
    if (word.size() > 1 && word.back() == 's' && ParseNumber(word.substr(0, word.size() - 1), value) &&
        value >= 0 && value <= 3600) {
        frames = static_cast<int>(std::lround(value * 60));
        ++at;
        return true;
    }
    if (ParseInt(word, frames) && frames >= 0 && at + 1 < t.size() &&
        (t[at + 1].text == "frames" || t[at + 1].text == "frame")) {
        at += 2;
        return true;
    }
    why = "bad duration \"" + word + "\" (\"2.5s\" or \"30 frames\")";
    return false;
}

const std::vector<std::string> OPS = {"==", "!=", "<=", ">=", "<", ">"};

bool ParseCondition(const std::vector<Token>& t, size_t& at, Condition& c, std::string& why) {
    if (at + 3 > t.size()) {
        why = "a condition is \"Type.field OP value\"";
        return false;
    }
    std::string lhs = t[at].text;
    if (const size_t colon = lhs.rfind(':'); colon != std::string::npos) {
        c.object = lhs.substr(0, colon);
        lhs = lhs.substr(colon + 1);
        if (c.object.empty()) {
            why = "an object path is missing before \":\"";
            return false;
        }
    }
    const size_t dot = lhs.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == lhs.size()) {
        why = "\"" + lhs + "\" is not Type.field";
        return false;
    }
    c.type = lhs.substr(0, dot);
    c.field = lhs.substr(dot + 1);
    c.op = t[at + 1].text;
    if (std::find(OPS.begin(), OPS.end(), c.op) == OPS.end()) {
        why = "unknown comparison \"" + c.op + "\"";
        return false;
    }
    c.value = t[at + 2].text;
    c.quoted = t[at + 2].quoted;
    at += 3;
    if (c.type == "Transform") {
        // An object's world position, which no reflected field holds.
        double v = 0;
        if (c.object.empty() || (c.field != "x" && c.field != "y" && c.field != "z") || c.quoted ||
            !ParseNumber(c.value, v)) {
            why = "a position is PATH:Transform.x, .y or .z compared with a number";
            return false;
        }
        return true;
    }
    const ComponentType* type = ComponentRegistry::Global().Find(c.type);
    if (!type) {
        why = "unknown component type \"" + c.type + "\"";
        return false;
    }
    const FieldInfo* field = type->FindField(c.field);
    if (!field && c.type == "ClipPlayer" && c.field == "playing") {
        // The clip playing, by name; no field holds it.
        if (c.op != "==" && c.op != "!=") {
            why = "ClipPlayer.playing is a clip's name, compared with == or != only";
            return false;
        }
        return true;
    }
    if (!field && c.type == "Animator") {
        // Any other name is one of the animator's integer parameters.
        double v = 0;
        if (c.quoted || !ParseNumber(c.value, v)) {
            why = "Animator." + c.field + " is an integer parameter, not \"" + c.value + "\"";
            return false;
        }
        return true;
    }
    if (!field) {
        why = "\"" + c.type + "\" has no field \"" + c.field + "\"";
        return false;
    }
    switch (field->kind) {
        case FieldKind::Int:
        case FieldKind::Float: {
            double v = 0;
            if (c.quoted || !ParseNumber(c.value, v)) {
                why = c.type + "." + c.field + " is a number, not \"" + c.value + "\"";
                return false;
            }
            break;
        }
        case FieldKind::Bool:
            if (c.quoted || (c.value != "true" && c.value != "false") || (c.op != "==" && c.op != "!=")) {
                why = c.type + "." + c.field + " is a flag: == or != true or false";
                return false;
            }
            break;
        case FieldKind::String:
        case FieldKind::Enum:
        case FieldKind::Resource:
            if (c.op != "==" && c.op != "!=") {
                why = c.type + "." + c.field + " is compared with == or != only";
                return false;
            }
            break;
        default:
            why = c.type + "." + c.field + " is not a number, flag, text, enumeration or resource";
            return false;
    }
    return true;
}

bool SetSaveField(Save& save, const std::string& name, const std::string& value, std::string& why) {
    static const std::map<std::string, int32_t Save::*> ints = {{"currentLevel", &Save::currentLevel},
                                                                {"coins", &Save::coins},
                                                                {"currentCharacter", &Save::currentCharacter},
                                                                {"currentColor", &Save::currentColor},
                                                                {"currentBrick", &Save::currentBrick}};
    static const std::map<std::string, bool Save::*> flags = {{"disableVib", &Save::disableVib},
                                                              {"disableSounds", &Save::disableSounds},
                                                              {"asked", &Save::asked},
                                                              {"agreed", &Save::agreed},
                                                              {"rated", &Save::rated}};
    if (auto it = ints.find(name); it != ints.end()) {
        if (!ParseInt(value, save.*(it->second))) {
            why = "save field " + name + " takes a whole number, not \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (auto it = flags.find(name); it != flags.end()) {
        if (value != "true" && value != "false") {
            why = "save field " + name + " takes true or false, not \"" + value + "\"";
            return false;
        }
        save.*(it->second) = value == "true";
        return true;
    }
    why = "unknown save field \"" + name + "\"";
    return false;
}

bool ParseLine(const std::vector<Token>& t, Scenario& s, ScenarioStep& step, bool& isStep, std::string& why) {
    using K = ScenarioStep::Kind;
    const std::string& verb = t[0].text;
    size_t at = 1;
    isStep = true;
    auto needName = [&](K kind) {
        if (t.size() != 2) {
            why = verb + " takes one name";
            return false;
        }
        step.kind = kind;
        step.name = t[1].text;
        return true;
    };
    if (verb == "save") {
        isStep = false;
        if (t.size() < 3 || t.size() % 2 == 0) {
            why = "save takes field value pairs";
            return false;
        }
        for (size_t i = 1; i + 1 < t.size(); i += 2)
            if (!SetSaveField(s.save, t[i].text, t[i + 1].text, why)) return false;
        s.saveGiven = true;
        return true;
    }
    if (verb == "device") {
        isStep = false;
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i].text == "os" && i + 1 < t.size()) {
                s.operatingSystem = t[++i].text;
            } else if (t[i].text == "32bit" || t[i].text == "64bit") {
                s.is64Bit = t[i].text == "64bit";
            } else if (t[i].text == "country" && i + 1 < t.size() && ParseCountryCode(t[i + 1].text)) {
                s.country = ParseCountryCode(t[++i].text);
            } else {
                why = "device takes os \"NAME\", 32bit or 64bit and country CODE, not \"" + t[i].text + "\"";
                return false;
            }
        }
        if (t.size() == 1) why = "device takes os \"NAME\", 32bit or 64bit and country CODE";
        return t.size() > 1;
    }
    if (verb == "open") return needName(K::Open);
    if (verb == "tap") return needName(K::Tap);
    if (verb == "hold") return needName(K::Hold);
    if (verb == "key") return needName(K::Key);
    if (verb == "capture") return needName(K::Capture);
    if (verb == "touch") {
        double x = 0, y = 0;
        if (t.size() != 3 || !ParseNumber(t[1].text, x) || !ParseNumber(t[2].text, y)) {
            why = "touch takes a screen position X Y in pixels";
            return false;
        }
        step.kind = K::Touch;
        step.at = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }
    if (verb == "place") {
        // place PATH x 1 z 27.5: a world position, axis by axis; those not named stay.
        step.kind = K::Place;
        if (t.size() < 4 || t.size() % 2 != 0) {
            why = "place takes an object and axis value pairs (x, y, z)";
            return false;
        }
        step.name = t[1].text;
        for (size_t i = 2; i + 1 < t.size(); i += 2) {
            const std::string& axis = t[i].text;
            double v = 0;
            const int index = axis == "x" ? 0 : axis == "y" ? 1 : axis == "z" ? 2 : -1;
            if (index < 0 || t[i + 1].quoted || !ParseNumber(t[i + 1].text, v)) {
                why = "place takes x, y or z with a number, not \"" + axis + " " + t[i + 1].text + "\"";
                return false;
            }
            step.place[static_cast<size_t>(index)] = static_cast<float>(v);
        }
        return true;
    }
    if (verb == "remember") {
        step.kind = K::Remember;
        if (t.size() != 1) why = "remember takes nothing";
        return t.size() == 1;
    }
    if (verb == "release") {
        step.kind = K::Release;
        if (t.size() != 1) why = "release takes nothing";
        return t.size() == 1;
    }
    if (verb == "wait") {
        if (at < t.size() && t[at].text == "until") {
            step.kind = K::WaitUntil;
            ++at;
            if (!ParseCondition(t, at, step.condition, why)) return false;
            if (at >= t.size() || t[at].text != "within") {
                why = "wait until takes \"within\" and a duration";
                return false;
            }
            ++at;
        } else {
            step.kind = K::WaitFrames;
        }
        if (!ParseDuration(t, at, step.frames, why)) return false;
    } else if (verb == "expect") {
        if (at < t.size() && t[at].text == "active") {
            step.kind = K::ExpectActive;
            if (t.size() != 3) why = "expect active takes one element";
            step.name = t.size() == 3 ? t[2].text : "";
            return t.size() == 3;
        }
        if (at < t.size() && t[at].text == "unchanged") {
            step.kind = K::ExpectUnchanged;
            const bool remembered =
                std::any_of(s.steps.begin(), s.steps.end(),
                            [](const ScenarioStep& before) { return before.kind == K::Remember; });
            if (t.size() != 2)
                why = "expect unchanged takes nothing";
            else if (!remembered)
                why = "expect unchanged needs a remember before it";
            return t.size() == 2 && remembered;
        }
        // The services: analytics events sent, ad requests, addresses opened; "no" for none such.
        const bool negated = at < t.size() && t[at].text == "no";
        if (negated) ++at;
        static const std::map<std::string, std::pair<K, const char*>> calls = {
            {"analytics", {K::ExpectAnalytics, "an event name"}},
            {"ad", {K::ExpectAd, "a request"}},
            {"opened", {K::ExpectOpened, "an address"}}};
        if (auto it = at < t.size() ? calls.find(t[at].text) : calls.end(); it != calls.end()) {
            step.kind = it->second.first;
            step.negated = negated;
            if (t.size() != at + 2) {
                why = "expect " + t[at].text + " takes " + it->second.second;
                return false;
            }
            step.name = t[at + 1].text;
            return true;
        }
        if (negated) {
            why = "expect no takes analytics, ad or opened";
            return false;
        }
        if (at < t.size() && t[at].text == "saved") {
            step.kind = K::ExpectSaved;
            if (t.size() != 5) {
                why = "expect saved takes field OP value";
                return false;
            }
            Save probe;
            if (!SetSaveField(probe, t[2].text, t[4].text, why)) return false;
            step.condition = {"", "save", t[2].text, t[3].text, t[4].text, false};
            if (std::find(OPS.begin(), OPS.end(), t[3].text) == OPS.end()) {
                why = "unknown comparison \"" + t[3].text + "\"";
                return false;
            }
            return true;
        }
        step.kind = K::Expect;
        if (!ParseCondition(t, at, step.condition, why)) return false;
    } else {
        why = "unknown command \"" + verb + "\"";
        return false;
    }
    if (at != t.size()) {
        why = "unexpected \"" + t[at].text + "\"";
        return false;
    }
    return true;
}

}  // namespace

std::string Condition::Text() const {
    return (object.empty() ? "" : object + ":") + type + "." + field + " " + op + " " +
           (quoted ? "\"" + value + "\"" : value);
}

bool ParseScenario(const std::string& text, const std::string& file, Scenario& out, std::string& error) {
    Scenario s;
    s.file = file;
    size_t start = 0;
    for (int line = 1; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<Token> tokens;
        std::string why;
        ScenarioStep step;
        step.line = line;
        bool isStep = false;
        if (!Tokenize(text.substr(start, end - start), tokens, why) ||
            (!tokens.empty() && !ParseLine(tokens, s, step, isStep, why))) {
            error = OneLine(file + ":" + std::to_string(line) + ": " + why, 400);
            return false;
        }
        if (!tokens.empty() && isStep) s.steps.push_back(std::move(step));
        start = end + 1;
    }
    out = std::move(s);
    return true;
}

}  // namespace qb
