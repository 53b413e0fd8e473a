#pragma once
#include <string>

namespace engine {

class FieldVisitor;

// How a navigation mesh is baked: the agent it is made for and the voxel grid
// it is sampled on. Finer cells follow the geometry more closely and bake slower.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;    // m, clearance kept from walls and drops
    float agentHeight = 2.0f;    // m, headroom an agent needs
    float agentMaxClimb = 0.4f;  // m, tallest step (a kerb) walked up or down
    float agentMaxSlope = 45.0f; // degrees from level, steepest walkable incline
    float cellSize = 0.25f;      // m, horizontal voxel size
    float cellHeight = 0.1f;     // m, vertical voxel size
    int tileSize = 128;          // cells along a tile's side; progress is reported per tile
    float minRegionArea = 2.0f;  // m^2, smaller isolated patches are dropped
    float maxEdgeLength = 12.0f; // m, longest polygon edge along a wall
    // Cells an outline may stray from the voxels. Coarser outlines cut across
    // the clearance at corners and put path corners mid-edge.
    float maxSimplificationError = 0.6f;

    void Describe(FieldVisitor& v);

    // A copy with every value brought into its usable range; `problems` lists
    // the fields that had to change (empty when all were fine).
    NavMeshBuildSettings Validated(std::string& problems) const;
};

} // namespace engine
