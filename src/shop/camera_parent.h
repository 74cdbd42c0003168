#pragma once
// The camera rig of a level scene: the parent object of the main camera, which also carries the pick
// screen's preview set and moves to see it.
#include <vector>

#include "platform/core/component_type.h"
#include "platform/core/object.h"

namespace qb {

class CameraParent : public Component {
public:
    /// The rig of the loaded level scene; null until one is created.
    static CameraParent* Instance() { return instance_.Get(); }

    Ref<GameObject> pickScene;
    std::vector<Ref<GameObject>> charactersPreview;
    std::vector<Ref<GameObject>> bricksPreview;
    std::vector<Ref<GameObject>> char1Stuff;

    static void Reflect(TypeBuilder<CameraParent>& t) {
        t.Field("pickScene", &CameraParent::pickScene)
            .Field("charactersPreview", &CameraParent::charactersPreview)
            .Field("bricksPreview", &CameraParent::bricksPreview)
            .Field("char1Stuff", &CameraParent::char1Stuff);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowPickScene();
    void HidePickScene();
    void SetChar1Visibility();
    /// Gives the runner this rig's preview models and preview animator; only the first call acts.
    void HandPreviewToRunner();

    Vec3 StartPosition() const { return startPosition_; }

private:
    Vec3 startPosition_;
    bool handed_ = false;
    static inline Ref<CameraParent> instance_;
};

}  // namespace qb
