#include "bot/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/core/component_type.h"
#include "platform/core/one_line.h"
#include "platform/device/country.h"

namespace qb {

namespace {

// Remembers the quotes because they change the meaning: "5" in quotes is text and is refused where
// a condition needs a number.
struct Token {
    std::string text;
    bool quoted = false;
};

/// Splits a line into words and "quoted strings"; a # outside quotes starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Counting the carriage return as a blank lets files with Windows line ends parse.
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
            // The character at i is none of the delimiters, so the word has at least one character
            // and the loop moves on. A quote or # ends a word even without a blank before it.
            size_t end = line.find_first_of(" \t\r#\"", i);
            if (end == std::string::npos) end = line.size();
            out.push_back({line.substr(i, end - i), false});
            i = end;
        }
    }
    return true;
}

// The whole text must be a number, so "1.5x" fails. from_chars ignores the locale but accepts
// "inf" and "nan", which the last test refuses.
bool ParseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A number too large for an int sets ec and fails. On failure out may already hold the digits
// before a stray character, so it is of use after success only.
bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

/// "2.5s" or "30 frames" (two tokens) at tokens[at...]; advances `at`. Seconds become frames when
/// the step runs, at the frame rate then in force.
bool ParseDuration(const std::vector<Token>& t, size_t& at, ScenarioStep& step, std::string& why) {
    if (at >= t.size()) {
        why = "a duration is missing (\"2.5s\" or \"30 frames\")";
        return false;
    }
    const std::string& word = t[at].text;
    double value = 0;
    if (word.size() > 1 && word.back() == 's' && ParseNumber(word.substr(0, word.size() - 1), value) &&
        value >= 0 && value <= 3600) {
        step.seconds = value;
        ++at;
        return true;
    }
    if (ParseInt(word, step.frames) && step.frames >= 0 && at + 1 < t.size() &&
        (t[at + 1].text == "frames" || t[at + 1].text == "frame")) {
        at += 2;
        return true;
    }
    why = "bad duration \"" + word + "\" (\"2.5s\" or \"30 frames\")";
    return false;
}

// A condition's operator is a token of its own, so it needs blanks around it: Tokenize would leave
// Type.field>=3 as a single word.
const std::vector<std::string> OPS = {"==", "!=", "<=", ">=", "<", ">"};

bool IsOp(const std::string& op) {
    return std::find(OPS.begin(), OPS.end(), op) != OPS.end();
}

/// "1 0.5 0" or "1 0.5 0 0.25": a colour's red, green, blue and alpha (1 when left out).
bool ParseColor(const std::string& text, std::array<double, 4>& out) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() != 3 && words.size() != 4) return false;
    out = {0, 0, 0, 1};
    for (size_t i = 0; i < words.size(); ++i)
        if (!ParseNumber(words[i], out[i])) return false;
    return true;
}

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
    if (const size_t open = c.field.find('['); open != std::string::npos) {
        // "materials[1]": one entry of a list.
        int index = -1;
        if (c.field.back() != ']' || !ParseInt(c.field.substr(open + 1, c.field.size() - open - 2), index) ||
            index < 0 || open == 0) {
            why = "\"" + c.field + "\" is not field[INDEX]";
            return false;
        }
        c.index = index;
        c.field = c.field.substr(0, open);
    }
    c.op = t[at + 1].text;
    if (!IsOp(c.op)) {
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
            !ParseNumber(c.value, v) || c.index) {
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
    if (!field && c.type == "ClipPlayer" && c.field == "playing" && !c.index) {
        // The clip playing, by name; no field holds it.
        if (c.op != "==" && c.op != "!=") {
            why = "ClipPlayer.playing is a clip's name, compared with == or != only";
            return false;
        }
        return true;
    }
    if (!field && c.type == "Animator" && !c.index) {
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
    if (c.index.has_value() != (field->kind == FieldKind::ResourceList)) {
        why = c.index ? c.type + "." + c.field + " is not a list of resources"
                      : c.type + "." + c.field + " is a list: name an entry, " + c.field + "[0]";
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
        case FieldKind::Color: {
            std::array<double, 4> rgba{};
            if (!c.quoted || !ParseColor(c.value, rgba) || (c.op != "==" && c.op != "!=")) {
                why = c.type + "." + c.field + " is a colour: == or != \"R G B\" or \"R G B A\"";
                return false;
            }
            c.color = true;
            break;
        }
        case FieldKind::Enum: {
            // Named as scene files name them: a misspelled state is a malformed line, not a false one.
            const bool named = std::any_of(field->enumValues.begin(), field->enumValues.end(),
                                           [&](const auto& e) { return e.first == c.value; });
            if (!named || (c.op != "==" && c.op != "!=")) {
                std::string names;
                for (const auto& e : field->enumValues) names += (names.empty() ? "" : ", ") + e.first;
                why = c.type + "." + c.field + " is one of " + names + ", compared with == or !=";
                return false;
            }
            break;
        }
        case FieldKind::String:
        case FieldKind::Resource:
        case FieldKind::ResourceList:
            if (c.op != "==" && c.op != "!=") {
                why = c.type + "." + c.field + " is compared with == or != only";
                return false;
            }
            break;
        default:
            why = c.type + "." + c.field + " is not a number, flag, text, enumeration, colour or resource";
            return false;
    }
    return true;
}

/// The save record's ownership lists, one flag for each item of a catalogue.
const std::map<std::string, std::optional<std::vector<bool>> Save::*>& SaveLists() {
    static const std::map<std::string, std::optional<std::vector<bool>> Save::*> lists = {
        {"charsOwned", &Save::charsOwned},
        {"colorsOwned", &Save::colorsOwned},
        {"bricksOwned", &Save::bricksOwned}};
    return lists;
}

/// A save field and its value at t[at...]: one token, or for an ownership list the indexes of the
/// items owned, as many as follow ("charsOwned 0 3"); advances `at`.
bool SetSaveField(Save& save, const std::vector<Token>& t, size_t& at, std::string& why) {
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
    const std::string& name = t[at].text;
    if (auto it = SaveLists().find(name); it != SaveLists().end()) {
        std::vector<bool> owned(SaveLimits::ITEMS_PER_CATALOGUE, false);
        int index = 0;
        for (++at; at < t.size() && !t[at].quoted && ParseInt(t[at].text, index); ++at) {
            if (index < 0 || index >= SaveLimits::ITEMS_PER_CATALOGUE) {
                why = "save field " + name + " takes item indexes from 0 to " +
                      std::to_string(SaveLimits::ITEMS_PER_CATALOGUE - 1) + ", not " + t[at].text;
                return false;
            }
            owned[static_cast<size_t>(index)] = true;
        }
        save.*(it->second) = owned;
        return true;
    }
    if (at + 1 >= t.size()) {
        why = "save field " + name + " takes a value";
        return false;
    }
    const std::string& value = t[at + 1].text;
    at += 2;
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

// --- The verbs --------------------------------------------------------------------------------------

/// One line being read: its tokens, the arguments from `at` on, and what it makes.
struct Line {
    const std::vector<Token>& t;
    size_t at;
    Scenario& s;
    ScenarioStep& step;
    bool isStep = true;
    std::string why;

    size_t Count() const { return t.size() - at; }
    const std::string& Arg(size_t i) const { return t[at + i].text; }
    bool Fail(std::string what) {
        why = std::move(what);
        return false;
    }
    /// The rest of the line is not for this verb.
    bool End() {
        if (at == t.size()) return true;
        return Fail("unexpected \"" + t[at].text + "\"");
    }
};

using K = ScenarioStep::Kind;

struct Verb {
    std::string_view word;
    std::string_view sub;        // a second word that picks this form ("expect count"); empty: none
    std::string_view arguments;  // as a malformed line is told them
    bool (*parse)(Line&, const Verb&);
};

bool Usage(Line& l, const Verb& v) {
    return l.Fail(std::string(v.word) + (v.sub.empty() ? "" : " " + std::string(v.sub)) + " takes " +
                  std::string(v.arguments));
}

template <K kind>
bool OneName(Line& l, const Verb& v) {
    if (l.Count() != 1) return Usage(l, v);
    l.step.kind = kind;
    l.step.name = l.Arg(0);
    return true;
}

template <K kind>
bool Nothing(Line& l, const Verb& v) {
    l.step.kind = kind;
    return l.Count() == 0 || Usage(l, v);
}

bool Save_(Line& l, const Verb& v) {
    l.isStep = false;
    if (l.Count() == 0) return Usage(l, v);
    while (l.at < l.t.size())
        if (!SetSaveField(l.s.save, l.t, l.at, l.why)) return false;
    l.s.saveGiven = true;
    return true;
}

bool Device_(Line& l, const Verb& v) {
    l.isStep = false;
    if (l.Count() == 0) return Usage(l, v);
    for (size_t i = l.at; i < l.t.size(); ++i) {
        const Token& w = l.t[i];
        if (w.text == "os" && i + 1 < l.t.size()) {
            l.s.operatingSystem = l.t[++i].text;
        } else if (w.text == "32bit" || w.text == "64bit") {
            l.s.is64Bit = w.text == "64bit";
        } else if (w.text == "country" && i + 1 < l.t.size() && !l.t[i + 1].quoted &&
                   l.t[i + 1].text == "unknown") {
            // Not a code: the device's query for its country fails.
            l.s.countryUnknown = true;
            l.s.country.reset();
            ++i;
        } else if (w.text == "country" && i + 1 < l.t.size() && ParseCountryCode(l.t[i + 1].text)) {
            l.s.country = ParseCountryCode(l.t[++i].text);
            l.s.countryUnknown = false;
        } else {
            return l.Fail(std::string("device takes ") + std::string(v.arguments) + ", not \"" + w.text +
                          "\"");
        }
    }
    return true;
}

bool Touch_(Line& l, const Verb& v) {
    double x = 0, y = 0;
    if (l.Count() != 2 || !ParseNumber(l.Arg(0), x) || !ParseNumber(l.Arg(1), y)) return Usage(l, v);
    l.step.kind = K::Touch;
    l.step.at = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

bool Place_(Line& l, const Verb& v) {
    // place PATH x 1 z 27.5: a world position, axis by axis; those not named stay.
    l.step.kind = K::Place;
    if (l.Count() < 3 || l.Count() % 2 != 1) return Usage(l, v);
    l.step.name = l.Arg(0);
    for (size_t i = l.at + 1; i + 1 < l.t.size(); i += 2) {
        const std::string& axis = l.t[i].text;
        double value = 0;
        const int index = axis == "x" ? 0 : axis == "y" ? 1 : axis == "z" ? 2 : -1;
        if (index < 0 || l.t[i + 1].quoted || !ParseNumber(l.t[i + 1].text, value))
            return l.Fail("place takes x, y or z with a number, not \"" + axis + " " + l.t[i + 1].text +
                          "\"");
        l.step.place[static_cast<size_t>(index)] = static_cast<float>(value);
    }
    return true;
}

bool Fps_(Line& l, const Verb& v) {
    double fps = 0;
    if (l.Count() != 1 || !ParseNumber(l.Arg(0), fps) || fps < 1 || fps > 1000) return Usage(l, v);
    l.step.kind = K::Fps;
    l.step.fps = static_cast<float>(fps);
    return true;
}

bool Call_(Line& l, const Verb& v) {
    if (l.Count() != 1 && l.Count() != 2) return Usage(l, v);
    MethodCall& call = l.step.call;
    std::string target = l.Arg(0);
    if (const size_t colon = target.rfind(':'); colon != std::string::npos) {
        call.object = target.substr(0, colon);
        target = target.substr(colon + 1);
    }
    const size_t dot = target.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size() || (l.Arg(0)[0] == ':'))
        return Usage(l, v);
    call.type = target.substr(0, dot);
    call.method = target.substr(dot + 1);
    const ComponentType* type = ComponentRegistry::Global().Find(call.type);
    if (!type) return l.Fail("unknown component type \"" + call.type + "\"");
    const MethodInfo* method = type->FindMethod(call.method);
    if (!method) return l.Fail("\"" + call.type + "\" has no operation \"" + call.method + "\" to call");
    const std::string name = call.type + "." + call.method;
    const bool given = l.Count() == 2;
    switch (method->arg) {
        case MethodArg::None:
            if (given) return l.Fail(name + " takes nothing");
            break;
        case MethodArg::Int:
            if (!given || !ParseInt(l.Arg(1), call.number)) return l.Fail(name + " takes a whole number");
            break;
        case MethodArg::Bool:
            if (!given || (l.Arg(1) != "true" && l.Arg(1) != "false"))
                return l.Fail(name + " takes true or false");
            call.number = l.Arg(1) == "true";
            break;
        case MethodArg::Text:
            if (!given) return l.Fail(name + " takes a text");
            call.text = l.Arg(1);
            break;
    }
    l.step.kind = K::Call;
    return true;
}

bool HoldOrKey(Line& l, const Verb& v, K kind) {
    if (l.Count() != 1) return Usage(l, v);
    l.step.kind = kind;
    l.step.name = l.Arg(0);
    return true;
}
bool HoldKey(Line& l, const Verb& v) {
    return HoldOrKey(l, v, K::HoldKey);
}
bool ReleaseKey(Line& l, const Verb& v) {
    return HoldOrKey(l, v, K::ReleaseKey);
}

bool Wait(Line& l, const Verb&) {
    l.step.kind = K::WaitFrames;
    return ParseDuration(l.t, l.at, l.step, l.why) && l.End();
}

bool WaitUntil(Line& l, const Verb&) {
    l.step.kind = K::WaitUntil;
    if (!ParseCondition(l.t, l.at, l.step.condition, l.why)) return false;
    if (l.at >= l.t.size() || l.t[l.at].text != "within")
        return l.Fail("wait until takes \"within\" and a duration");
    ++l.at;
    return ParseDuration(l.t, l.at, l.step, l.why) && l.End();
}

bool Expect(Line& l, const Verb&) {
    l.step.kind = K::Expect;
    return ParseCondition(l.t, l.at, l.step.condition, l.why) && l.End();
}

bool ExpectUnchanged(Line& l, const Verb& v) {
    l.step.kind = K::ExpectUnchanged;
    if (l.Count() != 0) return Usage(l, v);
    const bool remembered = std::any_of(l.s.steps.begin(), l.s.steps.end(), [](const ScenarioStep& before) {
        return before.kind == K::Remember;
    });
    return remembered || l.Fail("expect unchanged needs a remember before it");
}

bool ExpectSaved(Line& l, const Verb& v) {
    l.step.kind = K::ExpectSaved;
    if (l.Count() < 2) return Usage(l, v);
    const std::string field = l.Arg(0), op = l.Arg(1);
    if (!IsOp(op)) return l.Fail("unknown comparison \"" + op + "\"");
    std::string value;
    if (SaveLists().count(field)) {
        // The items owned, as indexes; "none" for none.
        if (op != "==" && op != "!=")
            return l.Fail("expect saved " + field + " is compared with == or != only");
        std::vector<Token> probe = {{field, false}};
        if (!(l.Count() == 3 && l.Arg(2) == "none"))
            probe.insert(probe.end(), l.t.begin() + l.at + 2, l.t.end());
        Save record;
        size_t at = 0;
        if (!SetSaveField(record, probe, at, l.why)) return false;
        if (at != probe.size()) return l.Fail("unexpected \"" + probe[at].text + "\"");
        const std::vector<bool>& owned = *(record.*(SaveLists().at(field)));
        for (size_t i = 0; i < owned.size(); ++i)
            if (owned[i]) value += (value.empty() ? "" : " ") + std::to_string(i);
        if (value.empty()) value = "none";
    } else {
        if (l.Count() != 3) return Usage(l, v);
        value = l.Arg(2);
        Save probe;
        std::vector<Token> pair = {{field, false}, {value, false}};
        size_t at = 0;
        if (!SetSaveField(probe, pair, at, l.why)) return false;
    }
    l.step.condition = {};
    l.step.condition.type = "save";
    l.step.condition.field = field;
    l.step.condition.op = op;
    l.step.condition.value = value;
    return true;
}

/// The observed services by the word a scenario names them with, and what a call of each is.
struct ServiceWord {
    std::string_view word;
    Observed service;
    std::string_view call;
};
constexpr ServiceWord SERVICES[] = {{"analytics", Observed::Analytics, "an event name"},
                                    {"ad", Observed::Ad, "a request"},
                                    {"opened", Observed::Opened, "an address"},
                                    {"progression", Observed::Progression, "an event (\"Start, Level1\")"},
                                    {"review", Observed::Review, "requested"},
                                    {"saves", Observed::Saves, ""}};

const ServiceWord* FindService(const std::string& word) {
    for (const ServiceWord& s : SERVICES)
        if (s.word == word) return &s;
    return nullptr;
}

/// expect [no] analytics "NAME", ... and expect [no] review requested.
bool ExpectCalls(Line& l, const Verb& v) {
    l.step.kind = K::ExpectCalls;
    l.step.negated = v.sub == "no";
    if (l.step.negated) {
        if (l.Count() == 0) return Usage(l, v);
        ++l.at;
    }
    const std::string& word = l.t[l.at - 1].text;
    const ServiceWord* service = FindService(word);
    if (!service || service->service == Observed::Saves) return Usage(l, v);
    l.step.service = service->service;
    if (service->service == Observed::Review) {
        if (l.Count() != 1 || l.Arg(0) != "requested") return l.Fail("expect review takes requested");
        l.step.name = "RequestReview";
        return true;
    }
    if (l.Count() != 1) return l.Fail("expect " + word + " takes " + std::string(service->call));
    l.step.name = l.Arg(0);
    return true;
}

/// expect count SERVICE ["NAME"] OP N: the calls (of that name) since the start or the last remember.
bool ExpectCount(Line& l, const Verb& v) {
    l.step.kind = K::ExpectCount;
    const ServiceWord* service = l.Count() > 0 ? FindService(l.Arg(0)) : nullptr;
    if (!service) return Usage(l, v);
    l.step.service = service->service;
    ++l.at;
    if (l.Count() == 3 && service->service != Observed::Saves) {
        l.step.name = l.Arg(0);
        ++l.at;
    }
    int n = 0;
    if (l.Count() != 2 || !IsOp(l.Arg(0)) || !ParseInt(l.Arg(1), n) || n < 0) return Usage(l, v);
    l.step.condition = {};
    l.step.condition.type = "count";
    l.step.condition.field = service->word;
    l.step.condition.op = l.Arg(0);
    l.step.condition.value = l.Arg(1);
    return true;
}

/// expect order SERVICE "A" "B" ...: those calls were made in that order (others between them).
bool ExpectOrder(Line& l, const Verb& v) {
    l.step.kind = K::ExpectOrder;
    const ServiceWord* service = l.Count() > 0 ? FindService(l.Arg(0)) : nullptr;
    if (!service || service->service == Observed::Saves || service->service == Observed::Review ||
        l.Count() < 3)
        return Usage(l, v);
    l.step.service = service->service;
    for (size_t i = 1; i < l.Count(); ++i) l.step.names.push_back(l.Arg(i));
    return true;
}

/// Every line a scenario may hold. A verb with forms is listed once for each; the form without a
/// second word comes last and takes what the others do not.
constexpr Verb VERBS[] = {
    {"save", "", "field value pairs", Save_},
    {"device", "", "os \"NAME\", 32bit or 64bit and country CODE", Device_},
    {"open", "", "one name", OneName<K::Open>},
    {"tap", "", "one name", OneName<K::Tap>},
    {"hold", "key", "one key", HoldKey},
    {"hold", "", "one name", OneName<K::Hold>},
    {"release", "key", "one key", ReleaseKey},
    {"release", "", "nothing", Nothing<K::Release>},
    {"key", "", "one name", OneName<K::Key>},
    {"touch", "", "a screen position X Y in pixels", Touch_},
    {"place", "", "an object and axis value pairs (x, y, z)", Place_},
    {"fps", "", "frames a second, from 1 to 1000", Fps_},
    {"call", "", "[PATH:]Type.Method and its argument, if it takes one", Call_},
    {"wait", "until", "Type.field OP value within a duration", WaitUntil},
    {"wait", "", "a duration", Wait},
    {"remember", "", "nothing", Nothing<K::Remember>},
    {"capture", "", "one name", OneName<K::Capture>},
    {"expect", "active", "one element", OneName<K::ExpectActive>},
    {"expect", "inactive", "one element", OneName<K::ExpectInactive>},
    {"expect", "unchanged", "nothing", ExpectUnchanged},
    {"expect", "saved", "field OP value", ExpectSaved},
    {"expect", "count", "analytics, ad, opened, progression or review [\"NAME\"], or saves, then OP N",
     ExpectCount},
    {"expect", "order", "analytics, ad, opened or progression and two or more names", ExpectOrder},
    {"expect", "no", "analytics, ad, opened, progression or review", ExpectCalls},
    {"expect", "analytics", "an event name", ExpectCalls},
    {"expect", "ad", "a request", ExpectCalls},
    {"expect", "opened", "an address", ExpectCalls},
    {"expect", "progression", "an event (\"Start, Level1\")", ExpectCalls},
    {"expect", "review", "requested", ExpectCalls},
    {"expect", "", "Type.field OP value", Expect},
};

bool ParseLine(const std::vector<Token>& t, Scenario& s, ScenarioStep& step, bool& isStep, std::string& why) {
    const std::string& verb = t[0].text;
    const Verb* found = nullptr;
    for (const Verb& v : VERBS) {
        if (v.word != verb || t[0].quoted) continue;
        if (v.sub.empty() || (t.size() > 1 && !t[1].quoted && t[1].text == v.sub)) {
            found = &v;
            break;
        }
    }
    if (!found) {
        why = "unknown command \"" + verb + "\"";
        return false;
    }
    Line line{t, found->sub.empty() ? size_t{1} : size_t{2}, s, step};
    const bool ok = found->parse(line, *found);
    isStep = line.isStep;
    why = line.why;
    return ok;
}

}  // namespace

std::string Condition::Text() const {
    return (object.empty() ? "" : object + ":") + type + "." + field +
           (index ? "[" + std::to_string(*index) + "]" : "") + " " + op + " " +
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
