#pragma once
#include "platform/math/Vector3.h"

#include <cstddef>
#include <span>

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

// One contact of a collision, seen from the object being told.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;          // from the other collider towards this one
    float separation = 0.0f; // m, negative when penetrating
    float impulse = 0.0f;    // N*s along the normal in the last step
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision notification carries, seen from the object being told:
// everything about the *other* side. Valid only during the notification.
struct Collision {
    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr; // the other body, or none for static geometry
    SceneObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vector3 impulse;          // total impulse on this object in the last step, N*s
    Vector3 relativeVelocity; // the other's velocity relative to this one at the first contact, before the step
    std::span<const ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<std::size_t>(i)]; }
};

} // namespace engine
