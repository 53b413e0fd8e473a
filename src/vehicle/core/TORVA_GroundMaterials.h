#pragma once
#include "platform/core/Asset.h"
#include "platform/core/Object.h"

// The global ground materials asset "TORVA_GroundMaterials", loaded and shared
// like the settings asset. Its friction tables belong to the wheel model and
// are filled in with it; only the shared look-up lives here so far.
class TORVA_GroundMaterials : public engine::Asset {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_GroundMaterials"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    // The shared asset, loaded on first use; null when it is missing.
    static TORVA_GroundMaterials* Instance();

private:
    static engine::Ref<TORVA_GroundMaterials> instance;
};
