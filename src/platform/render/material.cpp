#include "platform/render/material.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/render/render_system.h"
#include "platform/scene/resources.h"

namespace qb {

namespace {

// Atomic, so materials built on different threads still get different numbers; counting starts at
// 1.
std::atomic<uint64_t> nextSerial{1};

bool ReadColor(const nlohmann::json& v, Color& out, std::string& error) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
        error = "color: expected [r, g, b] or [r, g, b, a]";
        return false;
    }
    // Alpha starts at 1, so [1, 0, 0] reads as opaque red while [1, 0, 0, 0.5] keeps its own
    // alpha.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1) {
            error = "color: each part must be a number from 0 to 1";
            return false;
        }
        c[i] = v[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace

Material::Material(std::string path, Color color, std::string texture)
    : path_(std::move(path)), color_(color), texture_(std::move(texture)), serial_(nextSerial++) {}

MaterialPtr Material::Load(std::string_view path) {
    return RenderSystem::Of(Engine::Current()).LoadMaterial(path);
}

MaterialPtr Material::Load(std::string_view path, std::string& error) {
    return RenderSystem::Of(Engine::Current()).LoadMaterial(path, error);
}

MaterialPtr Material::FromJson(std::string path, std::string_view json, std::string& error) {
    // The false makes a parse failure come back as a discarded value instead of an exception.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return nullptr;
    }
    if (!doc.is_object()) {
        error = "expected an object";
        return nullptr;
    }
    Color color = Color::White();
    std::string texture;
    for (auto& [key, value] : doc.items()) {
        if (key == "color") {
            if (!ReadColor(value, color, error)) return nullptr;
        } else if (key == "texture") {
            // The type test comes first, because asking a value of another type for a string
            // throws.
            if (!value.is_string() || value.get<std::string>().empty()) {
                error = "texture: expected a resource path";
                return nullptr;
            }
            texture = value.get<std::string>();
            if (!Resources::Find(texture, {".png"})) {
                error = "texture: no PNG named '" + texture + "'";
                return nullptr;
            }
        } else {
            // A misspelt key would silently fall back to a default.
            error = "unknown key '" + key + "'";
            return nullptr;
        }
    }
    // Asked of the document, because color already holds white and cannot show whether the key was
    // there.
    if (!doc.contains("color")) {
        error = "color: missing";
        return nullptr;
    }
    return std::make_shared<const Material>(std::move(path), color, std::move(texture));
}

MaterialPtr ResourceTraits<MaterialPtr>::Load(std::string_view path, std::string& error) {
    return Material::Load(path, error);
}

std::string ResourceTraits<MaterialPtr>::PathOf(const MaterialPtr& m) {
    return m ? m->Path() : std::string();
}

}  // namespace qb
