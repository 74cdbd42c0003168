#include "shop/camera_parent.h"

namespace qb {

void CameraParent::Awake() { instance_ = this; }
void CameraParent::Start() {}
void CameraParent::OnDestroy() {
    if (instance_.Get() == this) instance_ = nullptr;
}
void CameraParent::ShowPickScene() {}
void CameraParent::HidePickScene() {}
void CameraParent::SetChar1Visibility() {}

}  // namespace qb
