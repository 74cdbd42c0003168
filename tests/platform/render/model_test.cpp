#include "platform/render/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "platform/render/pose.h"
#include "support/harness.h"

namespace qb {
namespace {

/// A glTF model with one buffer holding the given floats and then the given indices.
struct GltfBuilder {
    tinygltf::Model model;

    // Creates buffer 0 and scene 0 up front, because AddAccessor writes to the former and the
    // tests push root nodes into the latter by index.
    GltfBuilder() {
        model.asset.version = "2.0";
        model.buffers.emplace_back();
        model.scenes.emplace_back();
        model.defaultScene = 0;
    }

    // The accessor count is in elements, not floats: nine floats of type VEC3 give 36 bytes and a
    // count of 3.
    int AddFloats(const std::vector<float>& values, int type) {
        return AddAccessor(values.data(), values.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT, type,
                           values.size() / static_cast<size_t>(tinygltf::GetNumComponentsInType(type)));
    }
    int AddIndices(const std::vector<uint16_t>& values) {
        return AddAccessor(values.data(), values.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                           TINYGLTF_TYPE_SCALAR, values.size());
    }
    // Appends the bytes to buffer 0 with one view and one accessor for them, and returns the
    // accessor's index. As each call adds exactly one of both, view and accessor indices stay
    // equal. The padding before the view keeps its offset a multiple of 4, which float data needs
    // after an odd number of 16-bit indices: 6 index bytes are followed by 2 zero bytes when more
    // data comes.
    int AddAccessor(const void* data, size_t bytes, int componentType, int type, size_t count) {
        auto& buffer = model.buffers[0].data;
        while (buffer.size() % 4) buffer.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        buffer.insert(buffer.end(), static_cast<const unsigned char*>(data),
                      static_cast<const unsigned char*>(data) + bytes);
        model.bufferViews.push_back(view);
        tinygltf::Accessor a;
        a.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
        a.componentType = componentType;
        a.type = type;
        a.count = count;
        model.accessors.push_back(a);
        return static_cast<int>(model.accessors.size()) - 1;
    }
    /// A mesh of one triangle primitive; returns the primitive to adjust.
    tinygltf::Primitive& AddTriangleMesh(const std::vector<float>& positions,
                                         const std::vector<uint16_t>& indices) {
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.attributes["POSITION"] = AddFloats(positions, TINYGLTF_TYPE_VEC3);
        std::vector<float> normals;
        // One +Z normal per vertex, which agrees with a counter-clockwise triangle in the XY
        // plane.
        for (size_t i = 0; i < positions.size() / 3; ++i) normals.insert(normals.end(), {0, 0, 1});
        p.attributes["NORMAL"] = AddFloats(normals, TINYGLTF_TYPE_VEC3);
        // Without indices the primitive's index field keeps tinygltf's default of -1, which marks
        // a non-indexed primitive.
        if (!indices.empty()) p.indices = AddIndices(indices);
        model.meshes.emplace_back();
        model.meshes.back().primitives.push_back(p);
        // The reference points into the model's mesh vector, so adding another mesh may invalidate
        // it. Finish adjusting the primitive first, or reach it again through model.meshes.
        return model.meshes.back().primitives.back();
    }
    // The node is not yet part of any scene: the caller has to put the returned index into a
    // scene's node list or another node's children.
    int AddNode(int mesh, std::vector<double> translation = {}) {
        tinygltf::Node n;
        n.mesh = mesh;
        n.translation = std::move(translation);
        model.nodes.push_back(n);
        return static_cast<int>(model.nodes.size()) - 1;
    }
    // Writing to a stream makes tinygltf embed the buffer in the JSON as a data URI, so the text
    // needs no companion file.
    std::string Text() const {
        std::ostringstream out;
        tinygltf::TinyGLTF writer;
        EXPECT_TRUE(writer.WriteGltfSceneToStream(&model, out, false, false));
        return out.str();
    }
};

/// The side a triangle's front faces, by the engine's rule.
Vec3 Facing(const SubMesh& m, size_t triangle) {
    const Vec3 a = m.vertices[m.indices[triangle * 3]].position,
               b = m.vertices[m.indices[triangle * 3 + 1]].position,
               c = m.vertices[m.indices[triangle * 3 + 2]].position;
    // The cross product points towards the viewer for corners (0,0,0), (1,0,0), (0,1,0): the
    // result is +Z. Swapping two indices flips its sign, which is how the tests notice a wrong
    // winding.
    return Cross(b - a, c - a);
}

TEST(Model, BuiltInShapesFillTheUnitBoxAndFaceOutwards) {
    for (const char* name : {"Cube", "Quad", "Capsule"}) {
        SCOPED_TRACE(name);
        ModelPtr m = Model::BuiltIn(name);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->SubMeshes().size(), 1u);
        const SubMesh& s = m->SubMeshes()[0];
        EXPECT_NEAR(m->BoundsMin().x, -0.5f, 1e-5f);
        EXPECT_NEAR(m->BoundsMax().y, 0.5f, 1e-5f);
        EXPECT_NEAR(m->BoundsMin().y, -0.5f, 1e-5f);
        for (size_t t = 0; t < s.indices.size() / 3; ++t) {
            const Vec3 normal = s.vertices[s.indices[t * 3]].normal;
            // Only the sign matters, as on a curved shape the normal at a corner need not be
            // parallel to the flat triangle.
            ASSERT_GT(Dot(Facing(s, t), normal), 0) << "triangle " << t << " faces inwards";
        }
    }
    // Six faces of two triangles with three indices each make 36.
    EXPECT_EQ(Model::BuiltIn("Cube")->SubMeshes()[0].indices.size(), 36u);
    EXPECT_EQ(Model::BuiltIn("Quad")->SubMeshes()[0].vertices[0].normal, (Vec3{0, 0, -1}))
        << "towards the camera";
    EXPECT_NEAR(Model::BuiltIn("Capsule")->BoundsMax().z, 0.5f, 1e-5f);
    // BuiltIn knows the bare shape names only; a path that ends in one is not a match.
    EXPECT_EQ(Model::BuiltIn("Models/Cube"), nullptr);
}

// A triangle seen from the model's front in glTF (counter-clockwise, normal +Z), under a node moved
// along +X: in engine space X is mirrored, the front still faces +Z, and the winding follows.
TEST(Model, AGltfFileIsReadIntoEngineSpaceWithItsSubMeshesInWalkOrder) {
    test::Harness h;
    GltfBuilder b;
    tinygltf::Primitive& first = b.AddTriangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    first.attributes["TEXCOORD_0"] = b.AddFloats({0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC2);
    tinygltf::Material red;
    red.pbrMetallicRoughness.baseColorFactor = {1, 0, 0, 1};
    b.model.materials.push_back(red);
    // Set through the model rather than through `first`; both name the same primitive until the
    // next mesh is added.
    b.model.meshes[0].primitives[0].material = 0;
    b.AddTriangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {});  // no indices: three vertices in order
    const int parent = b.AddNode(0, {2, 0, 0});
    const int child = b.AddNode(1, {0, 3, 0});
    // Only the parent goes into the scene's list, so the second mesh is found only by walking down
    // to the child.
    b.model.nodes[static_cast<size_t>(parent)].children.push_back(child);
    b.model.scenes[0].nodes.push_back(parent);
    h.AddResource("Models/Thing.gltf", b.Text());

    std::string error;
    ModelPtr m = Model::Load("Models/Thing", error);
    ASSERT_NE(m, nullptr) << error;
    ASSERT_EQ(m->SubMeshes().size(), 2u);
    const SubMesh& s0 = m->SubMeshes()[0];
    ASSERT_EQ(s0.vertices.size(), 3u);
    // Vertex 1 starts at (1, 0, 0), the node moves it to (3, 0, 0) and mirroring X gives -3.
    EXPECT_EQ(s0.vertices[1].position, (Vec3{-3, 0, 0})) << "moved by its node, then mirrored";
    EXPECT_EQ(s0.vertices[0].normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(s0.vertices[1].uv.x, 1);
    // The vertices keep their file order, so after the mirroring the corners -2, -3 and (-2, 1)
    // would face -Z if taken as 0, 1, 2. The loader has to reverse the index order for this to be
    // positive.
    EXPECT_GT(Facing(s0, 0).z, 0) << "the front keeps facing the model's front";
    ASSERT_TRUE(s0.baseColor.has_value());
    EXPECT_EQ(*s0.baseColor, (Color{1, 0, 0, 1}));
    const SubMesh& s1 = m->SubMeshes()[1];
    // (0, 1, 0) plus the child's 3 up and the parent's 2 along X is (2, 4, 0), mirrored to (-2, 4,
    // 0).
    EXPECT_EQ(s1.vertices[2].position, (Vec3{-2, 4, 0})) << "the child's transform under its parent's";
    EXPECT_EQ(s1.indices.size(), 3u);
    EXPECT_FALSE(s1.baseColor.has_value());
    // The bounds join both submeshes: the first spans y 0 to 1, the second 3 to 4, and both span x
    // -3 to -2.
    EXPECT_EQ(m->BoundsMin(), (Vec3{-3, 0, 0}));
    EXPECT_EQ(m->BoundsMax(), (Vec3{-2, 4, 0}));
    EXPECT_EQ(Model::Load("Models/Thing"), m) << "read once per engine";
    EXPECT_EQ(Model::Load("Cube"), Model::BuiltIn("Cube"));
}

/// Two triangles: the first follows joint 0 ("Hips", at (1, 0, 0) in glTF space), the second joint 1
/// ("Arm", 2 above it); one vertex of the second leans on both, more on the arm.
GltfBuilder Skinned() {
    GltfBuilder b;
    tinygltf::Primitive& p = b.AddTriangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 2, 0, 2, 2, 0, 1, 3, 0}, {});
    const uint8_t joints[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    p.attributes["JOINTS_0"] =
        b.AddAccessor(joints, sizeof joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, 6);
    p.attributes["WEIGHTS_0"] = b.AddFloats(
        {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.3f, 0.7f, 0, 0}, TINYGLTF_TYPE_VEC4);
    const int mesh = b.AddNode(0);
    b.model.nodes[static_cast<size_t>(mesh)].skin = 0;
    const int hips = b.AddNode(-1, {1, 0, 0});
    const int arm = b.AddNode(-1, {0, 2, 0});
    b.model.nodes[static_cast<size_t>(hips)].name = "Hips";
    b.model.nodes[static_cast<size_t>(arm)].name = "Arm";
    b.model.nodes[static_cast<size_t>(hips)].children.push_back(arm);
    b.model.scenes[0].nodes = {mesh, hips};
    tinygltf::Skin skin;
    skin.joints = {hips, arm};
    b.model.skins.push_back(skin);
    return b;
}

TEST(Model, ASkinsVerticesFollowTheirHeaviestJointAndClipsTurnThemAboutItsPivot) {
    test::Harness h;
    h.AddResource("Models/Skinned.gltf", Skinned().Text());
    std::string error;
    ModelPtr m = Model::Load("Models/Skinned", error);
    ASSERT_NE(m, nullptr) << error;
    ASSERT_EQ(m->Joints().size(), 2u);
    EXPECT_EQ(m->Joints()[0].name, "Hips");
    EXPECT_EQ(m->Joints()[0].parent, -1);
    EXPECT_EQ(m->Joints()[1].parent, 0);
    EXPECT_EQ(m->Joints()[1].rest.Translation(), (Vec3{-1, 2, 0})) << "mirrored into engine space";
    const SubMesh& s = m->SubMeshes()[0];
    const float want[] = {1, 1, 1, 2, 2, 2};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.vertices[i].joint, want[i]) << "vertex " << i;

    // The arm turned a quarter about z: its pivot stays, a point beside it goes round it; the hips
    // and what follows them do not move.
    auto clip =
        Clip::Parse(R"({"curves": [{"path": "Arm", "property": "rotation.z", "keys": [[0, 0], [1, 90]]},
                                            {"path": "Nobody", "property": "rotation.x", "keys": [[0, 45]]}]})",
                    "Wave");
    ASSERT_NE(clip, nullptr);
    JointMatrices joints;
    ASSERT_EQ(PoseJoints(*m, {clip, 1}, joints), 3u);
    EXPECT_EQ(joints[0], Mat4::Identity());
    EXPECT_EQ(joints[1], Mat4::Identity());
    const Vec3 pivot{-1, 2, 0};
    auto near = [](Vec3 a, Vec3 b) { return (a - b).Length() < 1e-4f; };
    EXPECT_TRUE(near(joints[2].TransformPoint(pivot), pivot));
    const Vec3 beside = joints[2].TransformPoint(pivot + Vec3{1, 0, 0});
    EXPECT_TRUE(near(beside - pivot, Quat::Euler(0, 0, 90) * Vec3{1, 0, 0}));
    // Half way through a blend from the rest pose, half the turn.
    ASSERT_EQ(PoseJoints(*m, {clip, 1, clip, 0, 0.5f}, joints), 3u);
    EXPECT_TRUE(
        near(joints[2].TransformPoint(pivot + Vec3{1, 0, 0}) - pivot, Quat::Euler(0, 0, 45) * Vec3{1, 0, 0}));
    PoseJoints(*m, {}, joints);
    EXPECT_EQ(joints[2], Mat4::Identity()) << "no clip: the rest pose";
}

TEST(Model, AMissingOrMalformedFileIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        std::function<std::string()> file;  // empty: no file at all
        const char* reason;
    };
    auto triangle = [](const std::function<void(GltfBuilder&)>& spoil,
                       const std::function<void(nlohmann::json&)>& spoilText = {}) {
        return [spoil, spoilText] {
            GltfBuilder b;
            b.AddTriangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
            b.model.scenes[0].nodes.push_back(b.AddNode(0));
            spoil(b);
            if (!spoilText) return b.Text();
            nlohmann::json doc = nlohmann::json::parse(b.Text());
            spoilText(doc);
            return doc.dump();
        };
    };
    const Case cases[] = {
        {"missing", {}, "no model named 'Models/missing'"},
        {"json", [] { return std::string("{\"asset\": {\"version\": \"2.0\"}, "); }, "model Models/json: "},
        {"noPosition",
         triangle([](GltfBuilder& b) { b.model.meshes[0].primitives[0].attributes.erase("POSITION"); }),
         "no POSITION"},
        {"noNormal",
         triangle([](GltfBuilder& b) { b.model.meshes[0].primitives[0].attributes.erase("NORMAL"); }),
         "no NORMAL"},
        {"index", triangle([](GltfBuilder& b) {
             const uint16_t bad[3] = {0, 1, 7};
             auto& data = b.model.buffers[0].data;
             std::memcpy(&data[b.model.bufferViews[2].byteOffset], bad, sizeof bad);
         }),
         "index 7 out of range (3 vertices)"},
        {"pastEnd", triangle([](GltfBuilder& b) { b.model.accessors[0].count = 1000; }),
         "POSITION: reaches past the end of its buffer"},
        {"cycle", triangle([](GltfBuilder& b) { b.model.nodes[0].children.push_back(0); }),
         "is its own ancestor"},
        {"outside",
         triangle([](GltfBuilder&) {},
                  [](nlohmann::json& doc) { doc["buffers"][0]["uri"] = "../secret.bin"; }),
         "buffers must be embedded"},
        {"points",
         triangle([](GltfBuilder& b) { b.model.meshes[0].primitives[0].mode = TINYGLTF_MODE_POINTS; }),
         "no triangles"},
        {"noJoints",
         [] {
             GltfBuilder b = Skinned();
             b.model.meshes[0].primitives[0].attributes.erase("JOINTS_0");
             return b.Text();
         },
         "a skinned mesh needs JOINTS_0 and WEIGHTS_0"},
        {"jointPastSkin",
         [] {
             GltfBuilder b = Skinned();
             b.model.skins[0].joints.pop_back();
             return b.Text();
         },
         "joint 1 out of range (1 joints)"},
        {"jointOffScene",
         [] {
             GltfBuilder b = Skinned();
             b.model.scenes[0].nodes.pop_back();
             return b.Text();
         },
         "is not in the scene"},
        {"childFirst",
         [] {
             GltfBuilder b = Skinned();
             std::swap(b.model.skins[0].joints[0], b.model.skins[0].joints[1]);
             return b.Text();
         },
         "comes before its parent"},
    };
    test::Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("Models/") + c.name;
        if (c.file) h.AddResource(name + ".gltf", c.file());
        std::string error;
        EXPECT_EQ(Model::Load(name, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace qb
