#pragma once
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"
#include "platform/nav/NavMeshPath.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class NavMesh;
struct NavAgentState;

// How hard an agent works to steer around other agents.
enum class ObstacleAvoidanceType {
    NoObstacleAvoidance = 0,
    LowQualityObstacleAvoidance = 1,
    MedQualityObstacleAvoidance = 2,
    GoodQualityObstacleAvoidance = 3,
    HighQualityObstacleAvoidance = 4,
};

// Finds its way over a navigation mesh to a destination and says where to go:
// the desired velocity along the path's corners. It follows its object's world
// position wherever that comes from (its own movement, a parent that carries
// it, code that sets it), so with updatePosition off it only steers, and a
// vehicle can carry it and read desiredVelocity() instead of being moved.
// State read between frames is brought up to date with the object's position
// first. Uses the mesh given to SetNavMesh, else the active NavMeshSurface's.
class NavMeshAgent : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "NavMeshAgent"; }

    float radius = 0.5f;            // m, the circle other agents keep clear of
    float height = 2.0f;            // m
    float speed = 3.5f;             // m/s, top speed along the path
    float angularSpeed = 120.0f;    // degrees/s, turn rate while updateRotation is on
    float acceleration = 8.0f;      // m/s^2, how fast the agent's own velocity follows the desired one
    float stoppingDistance = 0.0f;  // m, the agent stops this far from the end of its path
    bool autoBraking = true;        // slow down so as to stop at the end of the path
    int avoidancePriority = 50;     // 0 most important .. 99 least; less important agents are not avoided
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    float baseOffset = 0.0f;        // m, height of the object's origin above the mesh surface
    bool updatePosition = true;     // move the object along the path; off: it is carried and the agent follows
    bool updateRotation = true;     // turn the object towards where it goes

    NavMeshAgent();
    ~NavMeshAgent() override;

    // Plans a path from where the agent is to the mesh point nearest `target`.
    // False, with no path, when the agent is off the mesh or no mesh point is
    // near the target; a target that cannot be reached gives a partial path.
    // Setting the same target again keeps the current path.
    bool SetDestination(const Vector3& target);
    // Drops the path; the agent stops steering.
    void ResetPath();
    // Moves the object to `position` at once and binds the agent there; the
    // destination is kept and planned again. False when `position` is off the mesh.
    bool Warp(const Vector3& position);
    // Uses this mesh instead of the active surface's; null goes back to the surface's.
    void SetNavMesh(std::shared_ptr<NavMesh> mesh);

    // The mesh point the path heads for (or the last one requested).
    const Vector3& destination() const;
    // World velocity along the path the agent wants now, m/s: towards the next
    // corner at up to `speed`, braking near the end, bent around other agents.
    // Zero without a path, off the mesh, or within stoppingDistance of the end.
    const Vector3& desiredVelocity() const;
    // The agent's velocity: its own movement, or how fast its carrier moves it.
    const Vector3& velocity() const;
    // The corner the agent heads for now (the end of the path on its last leg).
    Vector3 steeringTarget() const;
    // Corners from the agent's position to the end of its path.
    const NavMeshPath& path() const;
    NavMeshPathStatus pathStatus() const;
    bool hasPath() const;
    // Metres along the path to its end; 0 without a path.
    float remainingDistance() const;
    // A mesh polygon lies under or over the agent (within the mesh's agent height,
    // an agent radius sideways).
    bool isOnNavMesh() const;
    // Where the agent stands on the mesh.
    const Vector3& nextPosition() const;
    const std::shared_ptr<NavMesh>& navMesh() const;

    // Every enabled agent, in the order they were enabled (the debug view draws their paths).
    static const std::vector<NavMeshAgent*>& EnabledAgents();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Describe(FieldVisitor& v) override;

private:
    friend struct NavAgentState;
    std::unique_ptr<NavAgentState> state_;
};

} // namespace engine
