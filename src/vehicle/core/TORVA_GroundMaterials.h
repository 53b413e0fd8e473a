#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Asset.h"
#include "platform/core/Object.h"
#include "platform/core/Reference.h"
#include "platform/core/Template.h"
#include "platform/physics/PhysicMaterial.h"

#include <vector>

// The global ground materials asset "TORVA_GroundMaterials", loaded and shared
// like the settings asset: how each ground (told apart by the physics material
// of the collider under a wheel) grips, skids, sounds and marks, and which of
// those grounds each texture layer of a terrain stands for.
class TORVA_GroundMaterials : public engine::Asset {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_GroundMaterials"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    struct GroundMaterialFrictions {
        engine::ObjectRef<engine::PhysicMaterial> groundMaterial; // identifies this ground by identity
        float forwardStiffness = 1.0f;
        float sidewaysStiffness = 1.0f;
        float slip = 0.25f;  // total slip above which a wheel skids here
        float damp = 1.0f;   // wheel damping rate, N*m*s
        float volume = 1.0f; // skid sound volume, 0..1
        engine::ObjectRef<engine::Template> groundParticles; // particle effect template
        engine::ObjectRef<engine::AudioClip> groundSound;    // skid sound
        engine::ObjectRef<engine::Template> skidmark;        // a TORVA_Skidmarks template

        void Describe(engine::FieldVisitor& v);
    };

    struct TerrainFrictions {
        struct SplatmapIndexes {
            int index = 0; // entry of frictions this texture layer stands for
            void Describe(engine::FieldVisitor& v);
        };

        engine::ObjectRef<engine::PhysicMaterial> groundMaterial; // material of a terrain collider
        std::vector<SplatmapIndexes> splatmapIndexes;              // one per texture layer, in layer order

        void Describe(engine::FieldVisitor& v);
    };

    // The shared asset, loaded on first use; null when it is missing.
    static TORVA_GroundMaterials* Instance();

    // Entry 0 is the ground used whenever nothing else matches; the list must
    // not be empty.
    std::vector<GroundMaterialFrictions> frictions;
    std::vector<TerrainFrictions> terrainFrictions;

    void Describe(engine::FieldVisitor& v) override;

private:
    static engine::Ref<TORVA_GroundMaterials> instance;
};
