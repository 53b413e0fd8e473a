#pragma once
// The tyre and spin model of a wheel, free of Bullet so it can be reasoned
// about (and tested) on its own. The world feeds it the contact's velocities
// and load once per physics step; it sub-steps the wheel's spin and the
// contact's response and returns the mean tyre force over the step.
#include "platform/physics/PhysicsDescs.h"
#include "platform/physics/WheelFrictionCurve.h"

namespace engine {

namespace wheel {
// Slip is measured against at least this speed, so it never divides by a
// near-zero speed; the implicit update keeps the stiff region stable.
inline constexpr float kSlipSpeedFloor = 1.0f;      // m/s
// Below this contact speed a tyre grips statically: the solver holds the
// contact patch in place (no creep on slopes, no jitter at rest).
inline constexpr float kStaticSpeed = 0.3f;         // m/s
// An anchored contact that is dragged further than this has slipped: re-anchor.
inline constexpr float kAnchorSlipDistance = 0.05f; // m
// The patch is anchored only once it has (nearly) stopped; until then it is held by velocity alone.
inline constexpr float kAnchorSpeed = 0.05f;        // m/s
// Contacts whose normal points less upwards than this along the suspension are
// walls, not ground.
inline constexpr float kMinGroundNormalDot = 0.15f;
} // namespace wheel

struct WheelInputs {
    float motorTorque = 0.0f; // N*m
    float brakeTorque = 0.0f; // N*m, >= 0
    float steerAngle = 0.0f;  // degrees
};

struct WheelState {
    float omega = 0.0f;        // rad/s, > 0 rolling forwards
    float spinAngle = 0.0f;    // degrees, accumulated visual spin, wrapped to 0..360
    float compression = 0.0f;  // m, 0 fully extended, where the last cast saw the ground
    float sprungMass = 0.0f;   // kg
    bool grounded = false;
    WheelGroundHit hit;
    int groundBody = -1;       // body slot of the ground, -1 static
    // Static grip: anchors of the contact patch, in the ground's frame.
    bool lateralAnchored = false;
    bool longitudinalAnchored = false;
    Vector3 anchorLocal;
    WheelInputs lastInputs;
    // The wheel's frame in the body's centre-of-mass frame, remade when settings or
    // the centre of mass change, so a step only turns it with the body.
    Vector3 localTop, localUp, localForward, localRight;
    float cachedSteer = 0.0f, steerCos = 1.0f, steerSin = 0.0f;
    // Ground plane under the wheel at the end of the step (the look-ahead contact
    // when there was one), to place the wheel where the body ended up.
    int posePlanes = 0;
    Vector3 posePlanePoint[2], posePlaneNormal[2];
    bool posePlaneEdge[2] = {false, false}; // an edge or corner: re-seat on the point, not a plane
};

struct TyreInput {
    float vx = 0.0f;           // contact velocity over the ground along forward, m/s
    float vy = 0.0f;           // along right, m/s
    float load = 0.0f;         // N
    float omega = 0.0f;        // rad/s
    float motorTorque = 0.0f;  // N*m
    float brakeTorque = 0.0f;  // N*m, >= 0
    float radius = 0.5f;       // m
    float inertia = 1.0f;      // kg*m^2
    float dampingRate = 0.25f; // N*m*s
    float effectiveMass = 1.0f; // kg of body that a tyre force accelerates at the contact
    WheelFrictionCurve forward;
    WheelFrictionCurve sideways;
    float dt = 0.02f;
    int substeps = 1;
    bool holdLongitudinal = false; // the solver holds the patch: no curve force, wheel stands
    bool holdLateral = false;
};

struct TyreOutput {
    float fx = 0.0f; // mean force on the body along forward over the step, N
    float fy = 0.0f; // along right, N
    float omega = 0.0f;
    float forwardSlip = 0.0f;  // mean over the sub-steps
    float sidewaysSlip = 0.0f; // mean over the sub-steps: sideways over rolling speed
};

// Sub-stepped spin and tyre integration. Forces come from the curves times
// stiffness times load; each sub-step is linearly implicit in the slip, so a
// stiff tyre at low speed cannot overshoot and reverse the contact's motion.
TyreOutput SolveTyre(const TyreInput& in);

// SolveTyre for count wheels at once, four side by side: out[i] has the bits of
// SolveTyre(in[i]). The wheels of one vehicle share the step; a wheel whose dt or
// substeps differ from the first's, or one left over alone, is solved by SolveTyre.
void SolveTyres(const TyreInput* in, TyreOutput* out, int count);

} // namespace engine
