/*
 * Holds the process-wide component registry and fills it with the engine layer's components, each
 * under a fixed text name. Registration reaches the registry through Global, so the table exists
 * by the time the first entry goes in.
 */
#include "platform/register.h"

#include "platform/anim/animator.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component_type.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/environment.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace qb {

ComponentRegistry& ComponentRegistry::Global() {
    // Built on the first call, so code that runs during static initialisation can use it without
    // depending on the order of source files.
    static ComponentRegistry registry;
    return registry;
}

// The strings are separate from the C++ names: renaming a class leaves scenes readable, while
// changing a string breaks the scenes that use it.
void RegisterPlatformComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<Camera>("Camera");
    r.Register<Environment>("Environment");
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<AudioSource>("AudioSource");
    r.Register<Canvas>("Canvas");
    r.Register<RectTransform>("RectTransform");
    r.Register<Image>("Image");
    r.Register<Text>("Text");
    r.Register<Button>("Button");
    r.Register<ClipPlayer>("ClipPlayer");
    r.Register<Animator>("Animator");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<Rigidbody>("Rigidbody");
    r.Register<CharacterController>("CharacterController");
}

}  // namespace qb
