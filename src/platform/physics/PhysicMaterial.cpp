/*
 * Lists a surface material's fields for a visitor and merges one value from each of two materials
 * into a single one.
 */
#include "platform/physics/PhysicMaterial.h"

#include "platform/core/Reflect.h"

#include <algorithm>

namespace engine {

void PhysicMaterial::Describe(FieldVisitor& v) {
    Visit(v, "dynamicFriction", dynamicFriction);
    Visit(v, "staticFriction", staticFriction);
    Visit(v, "bounciness", bounciness);
    Visit(v, "frictionCombine", frictionCombine);
    Visit(v, "bounceCombine", bounceCombine);
}

float PhysicMaterial::Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB) {
    auto rank = [](PhysicMaterialCombine m) {
        switch (m) {
        case PhysicMaterialCombine::Average: return 0;
        case PhysicMaterialCombine::Minimum: return 1;
        case PhysicMaterialCombine::Multiply: return 2;
        case PhysicMaterialCombine::Maximum: return 3;
        }
        return 0;
    };
    // The higher rank decides, and equal ranks mean equal modes, so swapping the two materials
    // changes nothing. Friction 0.6 under Average against 0.2 under Minimum ranks 0 against 1, so
    // Minimum wins and gives 0.2.
    const PhysicMaterialCombine mode = rank(modeA) >= rank(modeB) ? modeA : modeB;
    switch (mode) {
    case PhysicMaterialCombine::Average: return 0.5f * (a + b);
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
    }
    return 0.5f * (a + b);
}

} // namespace engine
