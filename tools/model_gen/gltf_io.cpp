#include "model_gen/gltf_io.h"

#include <cstring>

// Only geometry is written: the engine already carries stb_image, so none of the library's image
// code is compiled in.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace qb::models {

namespace {

/// Appends `bytes` to the buffer, four-byte aligned, as one buffer view; returns the view's index.
int AddView(tinygltf::Model& g, const void* bytes, size_t size, int target) {
    // Needs buffers[0] to exist already. The padding goes in before the offset is taken and is not
    // counted in the view's length: after 9 short indices (18 bytes) the next view starts at 20.
    std::vector<unsigned char>& data = g.buffers[0].data;
    while (data.size() % 4) data.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = size;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(bytes);
    data.insert(data.end(), p, p + size);
    g.bufferViews.push_back(view);
    return static_cast<int>(g.bufferViews.size()) - 1;
}

// `count` is in elements, not floats or bytes: a VEC3 accessor over 30 floats has a count of 10.
int AddAccessor(tinygltf::Model& g, int view, int componentType, int type, size_t count) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    g.accessors.push_back(a);
    return static_cast<int>(g.accessors.size()) - 1;
}

}  // namespace

bool WriteGltf(const Model& model, const std::string& file, std::string& error) {
    tinygltf::Model g;
    g.asset.version = "2.0";
    g.asset.generator = "qb_model_gen";
    g.buffers.resize(1);
    tinygltf::Mesh mesh;
    mesh.name = model.path.substr(model.path.rfind('/') + 1);

    for (const SubMesh& part : model.parts) {
        if (part.indices.empty()) {
            error = model.path + ": sub-mesh '" + part.name + "' is empty";
            return false;
        }
        std::vector<float> pos, nrm, uv;
        std::vector<double> lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (const Vertex& v : part.vertices) {
            // glTF is right-handed: the engine's +X is glTF's -X.
            const float p[3] = {-v.position.x, v.position.y, v.position.z};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], static_cast<double>(p[i]));
                hi[i] = std::max(hi[i], static_cast<double>(p[i]));
            }
            pos.insert(pos.end(), p, p + 3);
            nrm.insert(nrm.end(), {-v.normal.x, v.normal.y, v.normal.z});
            uv.insert(uv.end(), {v.uv.x, v.uv.y});
        }
        tinygltf::Primitive prim;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        const size_t n = part.vertices.size();
        int view = AddView(g, pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["POSITION"] =
            AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
        g.accessors.back().minValues = lo;
        g.accessors.back().maxValues = hi;
        view = AddView(g, nrm.data(), nrm.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["NORMAL"] =
            AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
        view = AddView(g, uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["TEXCOORD_0"] =
            AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
        if (!model.joints.empty()) {
            std::vector<uint8_t> joints;
            std::vector<float> weights;
            for (const Vertex& v : part.vertices) {
                if (v.joint >= model.joints.size()) {
                    error = model.path + ": sub-mesh '" + part.name + "' follows a joint it does not have";
                    return false;
                }
                joints.insert(joints.end(), {v.joint, 0, 0, 0});
                weights.insert(weights.end(), {1, 0, 0, 0});
            }
            view = AddView(g, joints.data(), joints.size(), TINYGLTF_TARGET_ARRAY_BUFFER);
            prim.attributes["JOINTS_0"] =
                AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, n);
            view = AddView(g, weights.data(), weights.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
            prim.attributes["WEIGHTS_0"] =
                AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
        }

        // The mirror turns every triangle inside out; swapping two corners turns it back.
        std::vector<uint32_t> idx = part.indices;
        for (size_t i = 0; i + 2 < idx.size(); i += 3) std::swap(idx[i + 1], idx[i + 2]);
        if (n <= 65535) {
            std::vector<uint16_t> small(idx.begin(), idx.end());
            view = AddView(g, small.data(), small.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            prim.indices = AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                                       small.size());
        } else {
            view = AddView(g, idx.data(), idx.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            prim.indices =
                AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, idx.size());
        }

        tinygltf::Material mat;
        mat.name = part.name;
        mat.pbrMetallicRoughness.baseColorFactor = {part.color[0], part.color[1], part.color[2],
                                                    part.color[3]};
        mat.pbrMetallicRoughness.metallicFactor = 0;
        mat.pbrMetallicRoughness.roughnessFactor = 0.9;
        g.materials.push_back(mat);
        prim.material = static_cast<int>(g.materials.size()) - 1;
        mesh.primitives.push_back(prim);
    }
    g.meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = mesh.name;
    node.mesh = 0;
    g.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    if (!model.joints.empty()) {
        // Joint k is node k + 1; each stands at its pivot, relative to its parent's, unturned.
        tinygltf::Skin skin;
        std::vector<float> inverseBinds;
        for (size_t k = 0; k < model.joints.size(); ++k) {
            const Joint& j = model.joints[k];
            if (j.parent >= static_cast<int>(k)) {
                error = model.path + ": joint '" + j.name + "' comes before its parent";
                return false;
            }
            const V3 base = j.parent < 0 ? V3{} : model.joints[static_cast<size_t>(j.parent)].pivot;
            tinygltf::Node jn;
            jn.name = j.name;
            jn.translation = {-(j.pivot.x - base.x), j.pivot.y - base.y, j.pivot.z - base.z};
            const int index = static_cast<int>(g.nodes.size());
            g.nodes.push_back(jn);
            if (j.parent < 0)
                scene.nodes.push_back(index);
            else
                g.nodes[static_cast<size_t>(j.parent) + 1].children.push_back(index);
            skin.joints.push_back(index);
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, j.pivot.x, -j.pivot.y, -j.pivot.z, 1};
            inverseBinds.insert(inverseBinds.end(), m, m + 16);
        }
        const int view = AddView(g, inverseBinds.data(), inverseBinds.size() * 4, 0);
        skin.inverseBindMatrices =
            AddAccessor(g, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, model.joints.size());
        g.skins.push_back(skin);
        g.nodes[0].skin = 0;
    }
    g.scenes.push_back(scene);
    g.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToFile(&g, file, true, true, true, false)) {
        error = file + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace qb::models
