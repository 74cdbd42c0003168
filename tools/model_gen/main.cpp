// qb_model_gen: builds the game's low-poly models and writes them as glTF files at build time.
//
//   qb_model_gen <output directory>                 writes <dir>/Characters/Character0.gltf ...
//   qb_model_gen <output directory> --preview DIR   also draws each model, four views, to DIR/*.png
//   qb_model_gen --materials DIR                    writes the models' own material files into DIR
//
// The output directory is the resource directory's Models/: "Models/Bricks/Brick3" is written to
// <dir>/Bricks/Brick3.gltf. Every shape is computed, so the files are the same on every build.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model_gen/models.h"

// The one implementation of the writer in this executable; static so it can never clash with another.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace fs = std::filesystem;
using namespace qb::models;

namespace {

// --- Preview: an orthographic, flat-shaded picture of a model from four sides --------------------

struct View {
    float yaw, pitch;  // degrees: yaw 0 looks at the model's front (from +Z), pitch from above
};

void DrawPreview(const Model& model, const fs::path& file) {
    const int panel = 256, views = 4, w = panel * views, h = panel;
    const View angles[views] = {{0, 0}, {90, 0}, {180, 30}, {35, 25}};
    std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3), 236);
    std::vector<float> depth(static_cast<size_t>(w * h), 1e9f);
    const Bounds b = BoundsOf(model.parts);
    const V3 centre = (b.min + b.max) * 0.5f;
    const float extent = std::max(Length(b.Size()) * 0.55f, 1e-3f);
    const float scale = static_cast<float>(panel) * 0.5f / extent;
    const V3 light = Normalized({-0.4f, 0.6f, -0.7f});  // in camera space: from the upper left, behind us

    for (int v = 0; v < views; ++v) {
        // Camera space: x right, y up, z into the picture.
        const Xf turn = Xf::RotX(-angles[v].pitch) * Xf::RotY(180 - angles[v].yaw);
        auto project = [&](V3 p) {
            V3 q = turn.Point(p - centre);
            return V3{static_cast<float>(panel * v) + panel * 0.5f + q.x * scale, panel * 0.5f - q.y * scale,
                      q.z};
        };
        for (const SubMesh& part : model.parts) {
            for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
                const Vertex* t[3] = {&part.vertices[part.indices[i]], &part.vertices[part.indices[i + 1]],
                                      &part.vertices[part.indices[i + 2]]};
                V3 a = project(t[0]->position), bb = project(t[1]->position), c = project(t[2]->position);
                V3 n = Normalized(t[0]->normal + t[1]->normal + t[2]->normal);
                V3 ne = Normalized(turn.Point(n) - turn.Point({}));
                if (ne.z > 0.05f) continue;  // facing away: a wrong winding shows as a hole
                float shade = 0.35f + 0.65f * std::max(0.0f, Dot(ne, light));
                int x0 = std::max(panel * v, static_cast<int>(std::floor(std::min({a.x, bb.x, c.x}))));
                int x1 =
                    std::min(panel * (v + 1) - 1, static_cast<int>(std::ceil(std::max({a.x, bb.x, c.x}))));
                int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, bb.y, c.y}))));
                int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, bb.y, c.y}))));
                float area = (bb.x - a.x) * (c.y - a.y) - (bb.y - a.y) * (c.x - a.x);
                if (std::fabs(area) < 1e-9f) continue;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                        float w0 = ((bb.x - px) * (c.y - py) - (bb.y - py) * (c.x - px)) / area;
                        float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                        float w2 = 1 - w0 - w1;
                        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                        float z = w0 * a.z + w1 * bb.z + w2 * c.z;
                        size_t at = static_cast<size_t>(y * w + x);
                        if (z >= depth[at]) continue;
                        depth[at] = z;
                        for (int ch = 0; ch < 3; ++ch)
                            rgb[at * 3 + static_cast<size_t>(ch)] = static_cast<unsigned char>(
                                std::clamp(part.color[ch] * shade, 0.0f, 1.0f) * 255);
                    }
            }
        }
    }
    stbi_write_png(file.string().c_str(), w, h, 3, rgb.data(), w * 3);
}

int WriteMaterials(const fs::path& dir) {
    for (const Paint& p : OwnPaints()) {
        std::string path = p.material;
        fs::path file = dir / (path.substr(path.find('/') + 1) + ".json");
        fs::create_directories(file.parent_path());
        std::ofstream out(file);
        char text[96];
        std::snprintf(text, sizeof text, "{\"color\": [%.3g, %.3g, %.3g, 1]}\n",
                      ((p.rgb >> 16) & 0xff) / 255.0, ((p.rgb >> 8) & 0xff) / 255.0, (p.rgb & 0xff) / 255.0);
        out << text;
        if (!out) {
            std::fprintf(stderr, "%s: cannot be written\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--materials") return WriteMaterials(args[1]);
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--preview")) {
        std::fprintf(
            stderr,
            "usage: qb_model_gen <output directory> [--preview DIR] | qb_model_gen --materials DIR\n");
        return 2;
    }
    const fs::path out = args[0];
    for (const Model& m : AllModels()) {
        const fs::path file = out / (m.path.substr(std::string("Models/").size()) + ".gltf");
        fs::create_directories(file.parent_path());
        std::string error;
        if (!WriteGltf(m, file.string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (args.size() == 3) {
            fs::path png = fs::path(args[2]) / (m.path.substr(m.path.rfind('/') + 1) + ".png");
            fs::create_directories(png.parent_path());
            DrawPreview(m, png);
            std::printf("%-36s %5zu triangles\n", m.path.c_str(), m.Triangles());
        }
    }
    if (args.size() == 3) {
        // Character 1 is worn over character 0: shown together, as the game shows them.
        Model worn{"Models/Characters/Character1Worn", {}};
        for (const Model& m : AllModels())
            if (m.path.rfind("Models/Characters/Character0") == 0 ||
                m.path.rfind("Models/Characters/Character1") == 0)
                worn.parts.insert(worn.parts.end(), m.parts.begin(), m.parts.end());
        DrawPreview(worn, fs::path(args[2]) / "Character1Worn.png");
    }
    return 0;
}
