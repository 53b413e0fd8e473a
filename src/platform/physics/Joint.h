#pragma once
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Reference.h"
#include "platform/physics/PhysicsDescs.h"
#include "platform/physics/Rigidbody.h"

namespace engine {

class PhysicsSystem;

// Base of the joint components: ties the Rigidbody on its object to
// `connectedBody` (or to the world where it is). Adding a joint adds a
// Rigidbody when the object has none. A joint pulled past its break force or
// torque breaks: OnJointBreak is raised and the component is destroyed.
class Joint : public Component {
public:
    ~Joint() override;

    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    void SetConnectedBody(Rigidbody* body); // may change at run time
    const Vector3& anchor() const { return anchor_; } // object's frame
    void SetAnchor(const Vector3& a);
    // In the connected body's frame (the world's without one); derived from the
    // current poses while autoConfigureConnectedAnchor is set.
    Vector3 connectedAnchor() const;
    void SetConnectedAnchor(const Vector3& a);
    bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
    void SetAutoConfigureConnectedAnchor(bool on);
    const Vector3& axis() const { return axis_; }
    void SetAxis(const Vector3& a);
    float breakForce() const { return breakForce_; }   // N
    void SetBreakForce(float f);
    float breakTorque() const { return breakTorque_; } // N*m
    void SetBreakTorque(float t);
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);
    // How heavy each body counts in this joint. 0 makes that body immovable for the
    // joint, which then moves only the other (a part that follows its vehicle without
    // weighing on it); any other value counts the body at its full mass.
    float massScale() const { return massScale_; }
    void SetMassScale(float scale);
    float connectedMassScale() const { return connectedMassScale_; }
    void SetConnectedMassScale(float scale);
    bool enablePreprocessing = true; // kept for data: the solver needs no preprocessing switch

    // Force and torque the joint applied in the last step.
    Vector3 currentForce() const;
    Vector3 currentTorque() const;
    JointId id() const { return id_; }

    // A joint broke: the joint and the force that broke it (N).
    static Event<Joint*, float> OnJointBreak;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(FieldVisitor& v) override;

    // ---- used by PhysicsSystem ----
    void EnsureCreated();
    void Broke();

protected:
    // The six axes and limits; anchors, bodies and breaking are filled by the base.
    virtual void FillAxes(ConfigurableJointDesc& d) const = 0;
    void Rebuild();

private:
    friend class PhysicsSystem;
    ConfigurableJointDesc Desc() const;

    ObjectRef<Rigidbody> connectedBody_;
    Vector3 anchor_;
    Vector3 connectedAnchor_;
    bool autoConfigure_ = true;
    Vector3 axis_ = {1.0f, 0.0f, 0.0f};
    float breakForce_ = kInfinity;
    float breakTorque_ = kInfinity;
    bool enableCollision_ = false;
    float massScale_ = 1.0f;
    float connectedMassScale_ = 1.0f;
    PhysicsSystem* system_ = nullptr; // not owned; cleared when the system goes first
    JointId id_;
    bool wanted_ = false;
};

} // namespace engine
