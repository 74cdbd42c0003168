#pragma once
// The character controller: an upright capsule moved by a displacement with collide-and-slide. It
// climbs steps up to its step offset, is stopped by slopes steeper than its slope limit, and tells
// its object's components about every collider it touches, inside the move that touched it.
#include <cstdint>

#include "platform/core/component_type.h"
#include "platform/physics/collider.h"

namespace qb {

class CharacterController;

/// Which parts of the capsule touched something during a move.
enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
    return a = a | b;
}
/// True when `flags` holds every bit of `wanted`.
constexpr bool HasFlags(CollisionFlags flags, CollisionFlags wanted) {
    return (flags & wanted) == wanted;
}

/// One collider touched during a move, as the controller's object sees it.
struct ControllerHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    /// Contact point and surface normal (pointing away from the touched surface), in world space.
    Vec3 point;
    Vec3 normal;
    /// Direction of the requested displacement, and the distance travelled before the touch.
    Vec3 moveDirection;
    float moveLength = 0;

    GameObject& GetGameObject() const { return collider->GetGameObject(); }
    Transform& GetTransform() const { return collider->GetTransform(); }
    Rigidbody* GetRigidbody() const { return collider->AttachedRigidbody(); }
};

class CharacterController : public Collider {
public:
    /// Capsule centre in the object's local space.
    Vec3 center;
    Watched<float, Collider> radius{*this, 0.5f};
    /// Full height, both caps included; never less than two radii.
    Watched<float, Collider> height{*this, 2};
    /// The highest step, in units, that a move climbs by itself.
    float stepOffset = 0.3f;
    /// The steepest slope in degrees that a move walks up.
    float slopeLimit = 45;
    /// The gap the capsule keeps to everything it touches.
    Watched<float, Collider> skinWidth{*this, 0.08f};

    static void Reflect(TypeBuilder<CharacterController>& t) {
        t.Field("center", &CharacterController::center)
            .Field("radius", &CharacterController::radius)
            .Field("height", &CharacterController::height)
            .Field("stepOffset", &CharacterController::stepOffset)
            .Field("slopeLimit", &CharacterController::slopeLimit)
            .Field("skinWidth", &CharacterController::skinWidth);
    }

    void OnEnable() override;
    void OnDisable() override;

    /// Moves by a world displacement, sliding along what blocks it; calls OnControllerColliderHit
    /// on this object's components for each collider touched before returning. Does nothing while
    /// disabled or inactive.
    CollisionFlags Move(Vec3 displacement);
    /// True when the last move ended standing on something.
    bool IsGrounded() const { return HasFlags(lastFlags_.value, CollisionFlags::Below); }
    /// The flags that the last move returned; none for a copy that has not moved yet.
    CollisionFlags LastMoveFlags() const { return lastFlags_.value; }
    /// Capsule centre in world space.
    Vec3 WorldCenter() const;

private:
    friend struct detail::WorldAccess;
    detail::WorldLink<CollisionFlags> lastFlags_;
};

}  // namespace qb
