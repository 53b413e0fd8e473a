#include "platform/app/EngineTypes.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/nav/NavTypes.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/RegisterUiTypes.h"

namespace engine {

void RegisterEngineTypes() {
    AssetTypes::Register<BuildList>();
    PhysicsSystem::RegisterTypes();
    RenderSystem::RegisterTypes();
    AudioSystem::RegisterTypes();
    RegisterUiTypes();
    RegisterNavTypes();
}

} // namespace engine
