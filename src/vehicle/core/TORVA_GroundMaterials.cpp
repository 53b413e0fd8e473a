#include "vehicle/core/TORVA_GroundMaterials.h"

#include "platform/core/Assets.h"

engine::Ref<TORVA_GroundMaterials> TORVA_GroundMaterials::instance;

TORVA_GroundMaterials* TORVA_GroundMaterials::Instance() {
    if (instance) return instance.Get();
    instance.Reset(engine::Assets::Load<TORVA_GroundMaterials>("TORVA_GroundMaterials"));
    return instance.Get();
}
