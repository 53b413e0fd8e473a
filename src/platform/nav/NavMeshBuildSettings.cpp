#include "platform/nav/NavMeshBuildSettings.h"

#include "platform/core/Reflect.h"

#include <cmath>

namespace engine {

void NavMeshBuildSettings::Describe(FieldVisitor& v) {
    Visit(v, "agentRadius", agentRadius);
    Visit(v, "agentHeight", agentHeight);
    Visit(v, "agentMaxClimb", agentMaxClimb);
    Visit(v, "agentMaxSlope", agentMaxSlope);
    Visit(v, "cellSize", cellSize);
    Visit(v, "cellHeight", cellHeight);
    Visit(v, "tileSize", tileSize);
    Visit(v, "minRegionArea", minRegionArea);
    Visit(v, "maxEdgeLength", maxEdgeLength);
    Visit(v, "maxSimplificationError", maxSimplificationError);
}

namespace {

// Below the range (or not a number) takes the default: a zero or negative size
// means "unset" far more often than "as small as possible". Above it, the top.
void Fix(float& value, float lo, float hi, float fallback, const char* name, std::string& problems) {
    float fixed = value;
    if (!std::isfinite(fixed) || fixed < lo) fixed = fallback;
    if (fixed > hi) fixed = hi;
    if (fixed != value) {
        if (!problems.empty()) problems += ", ";
        problems += name;
        value = fixed;
    }
}

} // namespace

NavMeshBuildSettings NavMeshBuildSettings::Validated(std::string& problems) const {
    problems.clear();
    NavMeshBuildSettings s = *this;
    const NavMeshBuildSettings d;
    // Cells below a centimetre would make even a small scene bake for minutes.
    Fix(s.cellSize, 0.01f, 10.0f, d.cellSize, "cellSize", problems);
    Fix(s.cellHeight, 0.01f, 10.0f, d.cellHeight, "cellHeight", problems);
    Fix(s.agentRadius, 0.0f, 100.0f, d.agentRadius, "agentRadius", problems);
    Fix(s.agentHeight, s.cellHeight, 100.0f, d.agentHeight, "agentHeight", problems);
    Fix(s.agentMaxClimb, 0.0f, 100.0f, d.agentMaxClimb, "agentMaxClimb", problems);
    Fix(s.agentMaxSlope, 0.0f, 89.9f, d.agentMaxSlope, "agentMaxSlope", problems);
    Fix(s.minRegionArea, 0.0f, 1.0e6f, d.minRegionArea, "minRegionArea", problems);
    Fix(s.maxEdgeLength, 0.0f, 1.0e4f, d.maxEdgeLength, "maxEdgeLength", problems);
    Fix(s.maxSimplificationError, 0.1f, 100.0f, d.maxSimplificationError, "maxSimplificationError", problems);
    const int tile = s.tileSize < 16 ? d.tileSize : (s.tileSize > 1024 ? 1024 : s.tileSize);
    if (tile != s.tileSize) {
        if (!problems.empty()) problems += ", ";
        problems += "tileSize";
        s.tileSize = tile;
    }
    return s;
}

} // namespace engine
