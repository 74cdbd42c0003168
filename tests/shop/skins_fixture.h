#pragma once
// A level with two brick pick-ups under "Course/BrickPicks" (each with its nine skin models and a
// particle effect), and the two orders in which the runner and the camera rig can start.
#include <string>

#include "game/singleton.h"
#include "platform/core/component_type.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "runner/runner_fixture.h"
#include "shop/camera_parent.h"
#include "shop/pick_up.h"

namespace qb::test {

/// A brick pick-up as the course has them: a trigger named "PickUp", a model per brick skin, sparkles.
inline nlohmann::json BrickPickUp(const std::string& name, Vec3 position) {
    const std::string path = "Course/BrickPicks/" + name + "/";
    nlohmann::json skins = nlohmann::json::array();
    nlohmann::json children = nlohmann::json::array();
    for (int j = 0; j < 9; ++j) {
        skins.push_back(path + "Skin" + std::to_string(j));
        children.push_back({{"name", "Skin" + std::to_string(j)},
                            {"active", j == 0},
                            {"components",
                             {{{"type", "MeshRenderer"},
                               {"mesh", "Cube"},
                               {"materials", {"Material/0.2/Brick" + std::to_string(j)}}}}}});
    }
    children.push_back(
        {{"name", "Sparkles"}, {"components", {{{"type", "ParticleSystem"}, {"playOnAwake", false}}}}});
    return {{"name", name},
            {"position", {position.x, position.y, position.z}},
            {"components",
             {{{"type", "BoxCollider"}, {"isTrigger", true}}, {{"type", "PickUp"}, {"brickSkins", skins}}}},
            {"children", children}};
}

/// The flat course with the two pick-ups, and `extra` objects of the test's own under "Course".
inline nlohmann::json PickUpCourse(nlohmann::json extra = nlohmann::json::array()) {
    nlohmann::json course = FlatCourse();
    course.push_back(
        {{"name", "BrickPicks"},
         {"children", {BrickPickUp("PickUp", {0, 0.5f, 8}), BrickPickUp("PickUp", {0, 0.5f, 12})}}});
    for (const nlohmann::json& o : extra) course.push_back(o);
    return course;
}

/// Applies the chosen skins the way the runner's start does, from the course, so before the camera rig
/// has started. Records whether it had.
struct EarlySkinApplier : Component {
    static inline bool ran = false;
    static inline bool rigHadStarted = false;
    void Start() override {
        MainCharacter* runner = MainCharacter::Instance();
        if (!runner) return;
        ran = true;
        rigHadStarted = !runner->charactersPreview.empty();
        runner->ChangeCharacter();
        runner->ChangeBrick(true);
    }
};

enum class StartOrder { RigFirst, RunnerFirst };

inline const char* OrderName(StartOrder o) {
    return o == StartOrder::RigFirst ? "RigFirst" : "RunnerFirst";
}
inline void PrintTo(StartOrder o, std::ostream* out) {
    *out << OrderName(o);
}

class SkinsGame : public RunnerGame {
public:
    explicit SkinsGame(StartOrder order, nlohmann::json extra = nlohmann::json::array(),
                       nlohmann::json runnerFields = nlohmann::json::object())
        : RunnerGame(Course(order, std::move(extra)), {}, RunnerFields(order, std::move(runnerFields))),
          order_(order) {}

    /// Opens a level scene and applies this choice as the runner's start does, in the chosen start order.
    MainCharacter& OpenWith(int character, int color, int brick) {
        if (!Singleton::Instance()) h.LoadScene("Boot");
        Singleton& gm = Gm();
        gm.currentCharacter = character;
        gm.currentColor = color;
        gm.currentBrick = brick;
        EarlySkinApplier::ran = false;
        MainCharacter& runner = OpenLevel();
        if (order_ == StartOrder::RigFirst) {
            EXPECT_EQ(runner.charactersPreview.size(), 9u) << "the rig was meant to start first";
            runner.SetEnabled(true);
            h.Step();
            runner.ChangeCharacter();
            runner.ChangeBrick(true);
        } else {
            EXPECT_TRUE(EarlySkinApplier::ran);
            EXPECT_FALSE(EarlySkinApplier::rigHadStarted) << "the skins were meant to be applied first";
        }
        return runner;
    }

    CameraParent& Rig() { return *CameraParent::Instance(); }
    /// An object under the rig or the runner, inactive ones included.
    GameObject& Under(const std::string& root, const std::string& path) {
        Transform* t = h.Find(root).GetTransform().FindAny(path);
        if (!t) throw std::runtime_error("no object " + root + "/" + path);
        return t->GetGameObject();
    }
    GameObject& PickScene() { return Under("CameraRig", "PickScene"); }
    std::vector<PickUp*> PickUps() {
        return h.Find("Course/BrickPicks").GetComponentsInChildren<PickUp>(true);
    }

    static std::string MeshMaterial(GameObject* o, size_t slot = 0) {
        const Renderer* r = o ? o->GetComponent<MeshRenderer>() : nullptr;
        return r && slot < r->Materials().size() && r->Materials()[slot] ? r->Materials()[slot]->Path() : "";
    }
    static std::vector<std::string> Paths(const Renderer& r) {
        std::vector<std::string> out;
        for (const MaterialPtr& m : r.Materials()) out.push_back(m ? m->Path() : "");
        return out;
    }
    /// Slots 0 and 1 of a character's head part, the two that take the colour; the model's other
    /// parts keep their own materials.
    static std::vector<std::string> ColourSlots(const Renderer& r) {
        std::vector<std::string> out = Paths(r);
        if (out.size() > 2) out.resize(2);
        return out;
    }

private:
    // Objects under "Course" come first in the scene, so they start before the runner and the rig.
    static nlohmann::json Course(StartOrder order, nlohmann::json extra) {
        if (order == StartOrder::RunnerFirst) {
            ComponentRegistry::Global().Register<EarlySkinApplier>("TestEarlySkinApplier");
            extra.push_back({{"name", "EarlySkins"}, {"components", {{{"type", "TestEarlySkinApplier"}}}}});
        }
        return PickUpCourse(std::move(extra));
    }
    // For the rig to start first the runner waits, disabled, until the rig has.
    static nlohmann::json RunnerFields(StartOrder order, nlohmann::json fields) {
        fields.emplace("brickPicks", "Course/BrickPicks");
        if (order == StartOrder::RigFirst) fields["enabled"] = false;
        return fields;
    }

    StartOrder order_;
};

}  // namespace qb::test
