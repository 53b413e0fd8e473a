#include "platform/nav/NavMeshAgent.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/internal/NavMeshImpl.h"

#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

constexpr float kArriveDistance = 0.01f;   // m; closer than this to the end counts as there
constexpr float kFollowTolerance = 0.1f;   // m; a corridor that cannot follow the object this closely is planned again
constexpr float kTopologyInterval = 0.5f;  // s between corridor tidy-ups while the agent moves
constexpr int kMaxNeighbours = 6;          // agents one agent steers around at a time
constexpr float kNeighbourRange = 12.0f;   // agent radii within which others are avoided
constexpr float kOptimizeRange = 30.0f;    // agent radii ahead the corridor looks for shortcuts

std::vector<NavMeshAgent*>& Agents() {
    static std::vector<NavMeshAgent*> agents;
    return agents;
}

float Dist2D(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// One avoidance solver for every agent: agents update one at a time on the main thread.
dtObstacleAvoidanceQuery& AvoidanceQuery() {
    static dtObstacleAvoidanceQuery* q = [] {
        dtObstacleAvoidanceQuery* query = dtAllocObstacleAvoidanceQuery();
        query->init(kMaxNeighbours, 1);
        return query;
    }();
    return *q;
}

// Sampling patterns from coarse to fine, as Detour's crowd tunes them.
dtObstacleAvoidanceParams AvoidanceParams(ObstacleAvoidanceType type) {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    switch (type) {
    case ObstacleAvoidanceType::LowQualityObstacleAvoidance: p.adaptiveDivs = 5, p.adaptiveRings = 2, p.adaptiveDepth = 1; break;
    case ObstacleAvoidanceType::MedQualityObstacleAvoidance: p.adaptiveDivs = 5, p.adaptiveRings = 2, p.adaptiveDepth = 2; break;
    case ObstacleAvoidanceType::GoodQualityObstacleAvoidance: p.adaptiveDivs = 7, p.adaptiveRings = 2, p.adaptiveDepth = 3; break;
    default: p.adaptiveDivs = 7, p.adaptiveRings = 3, p.adaptiveDepth = 3; break;
    }
    return p;
}

} // namespace

// Everything the agent knows between frames. The corridor is the chain of
// polygons from where the agent stands to the end of its path; it is moved
// along as the object moves and planned again when it cannot follow. Steering
// needs only the next few corners; the whole corner list is made when read.
struct NavAgentState {
    static constexpr int kSteerCorners = 4;

    explicit NavAgentState(NavMeshAgent& owner) : agent(owner) { corridor.init(kMaxPathPolys); }

    NavMeshAgent& agent;
    std::shared_ptr<NavMesh> explicitMesh;
    std::shared_ptr<NavMesh> mesh;
    dtPathCorridor corridor;
    NavMeshPath path;            // status always current; corners when cornersFresh
    bool cornersFresh = false;
    float steer[kSteerCorners * 3] = {};
    unsigned char steerFlags[kSteerCorners] = {};
    dtPolyRef steerPolys[kSteerCorners] = {};
    int steerCount = 0;
    float toLastSteer = 0.0f;    // m along the path to the last of the steering corners
    bool endInSight = false;     // the last steering corner is the end of the path
    Vector3 requested, destination, desiredVelocity, velocity, position, lastObjectPosition;
    dtPolyRef destinationRef = 0;
    float lastTopology = 0.0f;
    std::uint32_t syncedVersion = 0;
    bool dirty = true;     // re-read the object's position even if its transform did not change
    bool teleported = false;
    bool hasDestination = false;
    bool complete = false; // the corridor reaches the destination polygon
    bool onMesh = false;
    bool warnedOffMesh = false;

    Vector3 ObjectPosition() const { return agent.transform().position() - Vector3(0.0f, agent.baseOffset, 0.0f); }
    bool Usable() const { return mesh && !mesh->IsEmpty(); }
    // A corridor reset without a polygon (on a new mesh) still counts one entry: 0.
    bool HasCorridor() const { return corridor.getPathCount() > 0 && corridor.getFirstPoly() != 0; }
    bool Steering() const { return onMesh && hasDestination && HasCorridor(); }

    void ClearPath() {
        path.Clear();
        cornersFresh = true;
        steerCount = 0;
        desiredVelocity = Vector3::Zero();
        complete = false;
    }

    // Brings the agent up to date with its object's position and the active mesh.
    void Sync() {
        const std::shared_ptr<NavMesh>& want = explicitMesh ? explicitMesh : NavMeshSurface::ActiveMesh();
        if (want != mesh) Bind(want);
        const std::uint32_t version = agent.transform().version();
        if (!dirty && version == syncedVersion) return;
        syncedVersion = version;
        dirty = false;
        Locate();
    }

    void Bind(const std::shared_ptr<NavMesh>& next) {
        mesh = next;
        float at[3];
        ToFloats(position, at);
        corridor.reset(0, at);
        onMesh = false;
        dirty = true;
        teleported = true;
        ClearPath();
        destinationRef = 0;
        // A new bake of the same scene: head for the same place on it.
        if (hasDestination && Usable()) {
            if (!mesh->impl().LocateDestination(requested, destinationRef, destination)) hasDestination = false;
        }
    }

    void Locate() {
        const Vector3 p = ObjectPosition();
        dtPolyRef ref = 0;
        Vector3 on;
        if (!Usable() || !mesh->impl().Locate(p, ref, on)) {
            onMesh = false;
            position = p;
            desiredVelocity = Vector3::Zero();
            return;
        }
        const bool follow = onMesh && !teleported && HasCorridor();
        onMesh = true;
        teleported = false;
        NavMeshImpl& m = mesh->impl();
        float at[3];
        ToFloats(on, at);
        if (follow) {
            corridor.movePosition(at, m.query, &m.filter);
            if (Dist2D(ToVector(corridor.getPos()), on) > kFollowTolerance) {
                corridor.reset(ref, at);
                if (hasDestination) Replan();
            } else if (hasDestination) {
                Tidy();
            }
        } else {
            corridor.reset(ref, at);
            if (hasDestination) Replan();
        }
        position = ToVector(corridor.getPos());
        Steer();
    }

    // Shortcuts the corridor where the agent can now see further ahead.
    void Tidy() {
        NavMeshImpl& m = mesh->impl();
        if (steerCount > 0) {
            const float* next = &steer[std::min(1, steerCount - 1) * 3];
            corridor.optimizePathVisibility(next, kOptimizeRange * std::max(agent.radius, 0.1f), m.query, &m.filter);
        }
        const float now = Time::time();
        if (now - lastTopology >= kTopologyInterval) {
            lastTopology = now;
            corridor.optimizePathTopology(m.query, &m.filter);
        }
    }

    void Replan() {
        NavMeshImpl& m = mesh->impl();
        Vector3 end = destination;
        const int n = m.FindCorridor(corridor.getFirstPoly(), ToVector(corridor.getPos()), destinationRef, end,
                                     m.scratchPolys.data(), kMaxPathPolys, complete);
        if (n == 0) {
            ClearPath();
            return;
        }
        float target[3];
        ToFloats(end, target);
        corridor.setCorridor(target, m.scratchPolys.data(), n);
        lastTopology = Time::time();
    }

    // The next corners from where the agent stands, then the desired velocity.
    void Steer() {
        cornersFresh = false;
        steerCount = 0;
        desiredVelocity = Vector3::Zero();
        if (!Steering()) {
            if (!hasDestination) ClearPath();
            return;
        }
        path.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
        NavMeshImpl& m = mesh->impl();
        steerCount = corridor.findCorners(steer, steerFlags, steerPolys, kSteerCorners, m.query, &m.filter);
        endInSight = steerCount == 0 || (steerFlags[steerCount - 1] & DT_STRAIGHTPATH_END) != 0;
        toLastSteer = 0.0f;
        Vector3 from = position;
        for (int i = 0; i < steerCount; ++i) {
            const Vector3 c = ToVector(&steer[i * 3]);
            toLastSteer += Vector3::Distance(from, c);
            from = c;
        }
        Desire();
    }

    // Metres left along the path: exact once the end is among the steering corners.
    float Remaining() {
        if (endInSight) return toLastSteer;
        EnsureCorners();
        return path.Length();
    }

    void Desire() {
        desiredVelocity = Vector3::Zero();
        if (!Steering() || steerCount == 0) return;
        const float stop = std::max(agent.stoppingDistance, kArriveDistance);
        const float speed = std::max(agent.speed, 0.0f);
        const bool brakes = agent.autoBraking && agent.acceleration > 0.0f;
        // Past the steering corners the path is at least toLastSteer long; only
        // when that is within stopping or braking reach is the rest measured.
        const float reach = stop + (brakes ? speed * speed / (2.0f * agent.acceleration) : 0.0f);
        const float remaining = (endInSight || toLastSteer > reach) ? toLastSteer : Remaining();
        if (endInSight && remaining <= stop) return;
        float s = speed;
        if (brakes && remaining < reach)
            s = std::min(s, std::sqrt(2.0f * agent.acceleration * std::max(remaining - std::max(agent.stoppingDistance, 0.0f), 0.0f)));
        if (s <= 0.0f) return;
        desiredVelocity = (ToVector(steer) - position).Normalized() * s;
        Avoid();
    }

    // The whole corner list, made when someone reads it. Off the mesh it runs
    // from where the agent last stood on it.
    void EnsureCorners() {
        if (cornersFresh) return;
        cornersFresh = true;
        if (!hasDestination || !HasCorridor() || !Usable()) {
            path.corners.clear();
            return;
        }
        const Vector3 from = ToVector(corridor.getPos());
        mesh->impl().StraightPath(from, ToVector(corridor.getTarget()), corridor.getPath(), corridor.getPathCount(),
                                  path.corners, NavMeshPath::kMaxCorners);
        if (path.corners.empty()) path.corners.push_back(from);
    }

    // Bends the desired velocity around nearby agents that matter as much as
    // this one or more (a lower priority number).
    void Avoid() {
        if (agent.obstacleAvoidanceType == ObstacleAvoidanceType::NoObstacleAvoidance) return;
        const float r = std::max(agent.radius, 0.0f);
        const float range = kNeighbourRange * std::max(r, 0.1f);
        struct Near {
            const NavAgentState* s;
            float d;
        } near[kMaxNeighbours];
        int count = 0;
        for (NavMeshAgent* other : Agents()) {
            const NavAgentState* o = other->state_.get();
            if (other == &agent || !o->onMesh || o->mesh != mesh) continue;
            if (other->avoidancePriority > agent.avoidancePriority) continue;
            if (std::fabs(o->position.y - position.y) > 0.5f * (agent.height + other->height)) continue;
            const float d = Dist2D(o->position, position);
            if (d > range + std::max(other->radius, 0.0f)) continue;
            // Keep the nearest few, in order.
            int at = count < kMaxNeighbours ? count++ : kMaxNeighbours;
            while (at > 0 && near[at - 1].d > d) {
                if (at < kMaxNeighbours) near[at] = near[at - 1];
                --at;
            }
            if (at < kMaxNeighbours) near[at] = {o, d};
        }
        if (count == 0) return;
        dtObstacleAvoidanceQuery& q = AvoidanceQuery();
        q.reset();
        for (int i = 0; i < count; ++i) {
            float p[3], v[3], dv[3];
            ToFloats(near[i].s->position, p);
            ToFloats(near[i].s->velocity, v);
            ToFloats(near[i].s->desiredVelocity, dv);
            q.addCircle(p, std::max(near[i].s->agent.radius, 0.0f), v, dv);
        }
        const float vmax = std::max(agent.speed, 0.0f);
        float p[3], v[3], dv[3], nv[3];
        ToFloats(position, p);
        ToFloats(Vector3::ClampMagnitude(velocity, vmax), v);
        ToFloats(desiredVelocity, dv);
        const dtObstacleAvoidanceParams params = AvoidanceParams(agent.obstacleAvoidanceType);
        q.sampleVelocityAdaptive(p, r, vmax, v, dv, nv, &params);
        desiredVelocity = {nv[0], desiredVelocity.y, nv[2]};
    }

    void Move(float dt) {
        if (agent.acceleration > 0.0f) {
            velocity = Vector3::MoveTowards(velocity, desiredVelocity, agent.acceleration * dt);
        } else {
            velocity = desiredVelocity;
        }
        const float stop = std::max(agent.stoppingDistance, kArriveDistance);
        if (desiredVelocity.SqrMagnitude() == 0.0f && endInSight && toLastSteer <= stop) {
            velocity = Vector3::Zero();
            return;
        }
        Vector3 next = position + velocity * dt;
        if (endInSight && steerCount <= 1 && velocity.Magnitude() * dt >= toLastSteer) {
            next = ToVector(corridor.getTarget()); // the last leg: arrive instead of overshooting
            velocity = Vector3::Zero();
        }
        NavMeshImpl& m = mesh->impl();
        float target[3];
        ToFloats(next, target);
        corridor.movePosition(target, m.query, &m.filter);
        position = ToVector(corridor.getPos());
        agent.transform().SetPosition(position + Vector3(0.0f, agent.baseOffset, 0.0f));
        Tidy();
        Steer();
    }

    void Turn(float dt) {
        const Vector3 flat(velocity.x, 0.0f, velocity.z);
        if (flat.SqrMagnitude() < 1e-4f) return;
        Transform& t = agent.transform();
        const Quaternion goal = Quaternion::LookRotation(flat.Normalized());
        t.SetRotation(Quaternion::RotateTowards(t.rotation(), goal, std::max(agent.angularSpeed, 0.0f) * dt));
    }
};

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<NavAgentState>(*this)) {}
NavMeshAgent::~NavMeshAgent() { std::erase(Agents(), this); }

void NavMeshAgent::Describe(FieldVisitor& v) {
    Visit(v, "radius", radius);
    Visit(v, "height", height);
    Visit(v, "speed", speed);
    Visit(v, "angularSpeed", angularSpeed);
    Visit(v, "acceleration", acceleration);
    Visit(v, "stoppingDistance", stoppingDistance);
    Visit(v, "autoBraking", autoBraking);
    Visit(v, "avoidancePriority", avoidancePriority);
    Visit(v, "obstacleAvoidanceType", obstacleAvoidanceType);
    Visit(v, "baseOffset", baseOffset);
    Visit(v, "updatePosition", updatePosition);
    Visit(v, "updateRotation", updateRotation);
}

void NavMeshAgent::OnEnable() {
    auto& list = Agents();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    state_->dirty = true;
    state_->teleported = true;
    state_->lastObjectPosition = transform().position();
}

void NavMeshAgent::OnDisable() {
    std::erase(Agents(), this);
    state_->onMesh = false;
    state_->desiredVelocity = Vector3::Zero();
    state_->velocity = Vector3::Zero();
}

void NavMeshAgent::Update() {
    NavAgentState& s = *state_;
    const float dt = Time::deltaTime();
    s.Sync();
    if (updatePosition) {
        if (s.Steering() && dt > 0.0f) {
            s.Move(dt);
        } else {
            s.velocity = Vector3::Zero();
        }
    } else {
        if (dt > 0.0f) s.velocity = (transform().position() - s.lastObjectPosition) / dt;
        // Other agents moved since the last look: steer around where they are now.
        if (s.Steering()) s.Desire();
    }
    if (updateRotation && dt > 0.0f) s.Turn(dt);
    s.lastObjectPosition = transform().position();
    // Our own moves need no re-sync.
    s.syncedVersion = transform().version();
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    NavAgentState& s = *state_;
    s.Sync();
    auto fail = [&s] {
        s.hasDestination = false;
        s.ClearPath();
        return false;
    };
    // An empty mesh was reported when it was baked; the agent adds nothing.
    if (!s.Usable()) return fail();
    if (!s.onMesh) {
        if (!s.warnedOffMesh) {
            s.warnedOffMesh = true;
            Log::Warning(ToString() + " is not on the navigation mesh; it has no path until it is");
        }
        return fail();
    }
    if (!target.IsFinite()) return fail();
    if (s.hasDestination && s.requested.ExactlyEquals(target) && s.Steering())
        return true;
    NavMeshImpl& m = s.mesh->impl();
    dtPolyRef ref = 0;
    Vector3 end;
    if (!m.LocateDestination(target, ref, end)) return fail();
    const bool samePolygon = s.hasDestination && s.complete && ref == s.destinationRef && s.HasCorridor();
    s.requested = target;
    s.destination = end;
    s.destinationRef = ref;
    s.hasDestination = true;
    if (samePolygon) {
        // A target moving within its polygon (a chased car) slides the path's end.
        float at[3];
        ToFloats(end, at);
        s.corridor.moveTargetPosition(at, m.query, &m.filter);
    } else {
        s.Replan();
    }
    s.Steer();
    return s.Steering();
}

void NavMeshAgent::ResetPath() {
    NavAgentState& s = *state_;
    s.hasDestination = false;
    s.ClearPath();
    if (s.HasCorridor()) s.corridor.reset(s.corridor.getFirstPoly(), s.corridor.getPos());
}

bool NavMeshAgent::Warp(const Vector3& position) {
    NavAgentState& s = *state_;
    transform().SetPosition(position + Vector3(0.0f, baseOffset, 0.0f));
    s.teleported = true;
    s.dirty = true;
    s.velocity = Vector3::Zero();
    s.lastObjectPosition = transform().position();
    s.Sync();
    return s.onMesh;
}

void NavMeshAgent::SetNavMesh(std::shared_ptr<NavMesh> mesh) {
    state_->explicitMesh = std::move(mesh);
    state_->dirty = true;
}

const std::vector<NavMeshAgent*>& NavMeshAgent::EnabledAgents() { return Agents(); }

const Vector3& NavMeshAgent::destination() const { return state_->hasDestination ? state_->destination : state_->requested; }
const Vector3& NavMeshAgent::desiredVelocity() const {
    state_->Sync();
    return state_->desiredVelocity;
}
const Vector3& NavMeshAgent::velocity() const { return state_->velocity; }
Vector3 NavMeshAgent::steeringTarget() const {
    state_->Sync();
    if (state_->steerCount > 0) return ToVector(state_->steer);
    return state_->Steering() ? ToVector(state_->corridor.getTarget()) : state_->position;
}
const NavMeshPath& NavMeshAgent::path() const {
    state_->Sync();
    state_->EnsureCorners();
    return state_->path;
}
NavMeshPathStatus NavMeshAgent::pathStatus() const {
    state_->Sync();
    return state_->path.status;
}
bool NavMeshAgent::hasPath() const { return pathStatus() != NavMeshPathStatus::PathInvalid; }
float NavMeshAgent::remainingDistance() const {
    state_->Sync();
    return state_->Steering() ? state_->Remaining() : 0.0f;
}
bool NavMeshAgent::isOnNavMesh() const {
    state_->Sync();
    return state_->onMesh;
}
const Vector3& NavMeshAgent::nextPosition() const {
    state_->Sync();
    return state_->position;
}
const std::shared_ptr<NavMesh>& NavMeshAgent::navMesh() const {
    state_->Sync();
    return state_->mesh;
}

} // namespace engine
