#include "platform/app/EngineTypes.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderSystem.h"

namespace engine {

void RegisterEngineTypes() {
    AssetTypes::Register<BuildList>();
    PhysicsSystem::RegisterTypes();
    RenderSystem::RegisterTypes();
    AudioSystem::RegisterTypes();
}

} // namespace engine
