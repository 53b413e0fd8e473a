/*
 * Makes the UI's component classes and the Sprite asset type known to the engine's type
 * registries, so that scene and template data can refer to them. A component type missing from
 * this list is not registered here.
 */
#include "platform/ui/RegisterUiTypes.h"

#include "platform/core/Asset.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

namespace engine {

void RegisterUiTypes() {
    ComponentTypes::Of<RectTransform>();
    ComponentTypes::Of<Canvas>();
    ComponentTypes::Of<CanvasGroup>();
    ComponentTypes::Of<EventSystem>();
    ComponentTypes::Of<EventTrigger>();
    ComponentTypes::Of<Image>();
    ComponentTypes::Of<Text>();
    ComponentTypes::Of<Button>();
    ComponentTypes::Of<Slider>();
    ComponentTypes::Of<Toggle>();
    ComponentTypes::Of<ToggleGroup>();
    ComponentTypes::Of<Dropdown>();
    ComponentTypes::Of<Animator>();
    // The lookup comes first so that a repeated call finds the existing Sprite entry and does not
    // register the type a second time.
    if (!AssetTypes::Find(Sprite::TypeNameStatic())) AssetTypes::Register<Sprite>();
}

} // namespace engine
