/*
 * Gives access to one shared ground asset through a static reference and passes its contents to a
 * field visitor, from the two top lists down to the values of each ground and texture layer.
 * Instance has to be used for access, since it is what fills the reference.
 */
#include "vehicle/core/TORVA_GroundMaterials.h"

#include "platform/core/Assets.h"
#include "platform/core/Reflect.h"

engine::Ref<TORVA_GroundMaterials> TORVA_GroundMaterials::instance;

TORVA_GroundMaterials* TORVA_GroundMaterials::Instance() {
    if (instance) return instance.Get();
    // If loading gives null the reference stays empty, so the next call tries to load again.
    instance.Reset(engine::Assets::Load<TORVA_GroundMaterials>("TORVA_GroundMaterials"));
    return instance.Get();
}

void TORVA_GroundMaterials::GroundMaterialFrictions::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "groundMaterial", groundMaterial);
    Visit(v, "forwardStiffness", forwardStiffness);
    Visit(v, "sidewaysStiffness", sidewaysStiffness);
    Visit(v, "slip", slip);
    Visit(v, "damp", damp);
    Visit(v, "volume", volume);
    Visit(v, "groundParticles", groundParticles);
    Visit(v, "groundSound", groundSound);
    Visit(v, "skidmark", skidmark);
}

void TORVA_GroundMaterials::TerrainFrictions::SplatmapIndexes::Describe(engine::FieldVisitor& v) {
    engine::Visit(v, "index", index);
}

void TORVA_GroundMaterials::TerrainFrictions::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "groundMaterial", groundMaterial);
    Visit(v, "splatmapIndexes", splatmapIndexes);
}

void TORVA_GroundMaterials::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "frictions", frictions);
    Visit(v, "terrainFrictions", terrainFrictions);
}
