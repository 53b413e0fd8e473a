#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/math/Color.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UiProblem.h"

namespace engine {

// Tints a selectable widget's graphic shows in each state (multiplied with its colour).
struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f; // 1..5

    void Describe(FieldVisitor& v);
};

// Base of the widgets a pointer works (button, slider, toggle, drop-down):
// the interactable flag, which every canvas group above can veto, and the
// state tint of the target graphic (normal, highlighted, pressed, disabled).
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    ObjectRef<Graphic> targetGraphic; // taken from the own object when empty
    ColorBlock colors;

    // Own flag and every canvas group above allow interaction.
    bool IsInteractable() const;
    State CurrentState() const;
    bool isPointerDown() const { return pointerDown_; }
    bool isPointerInside() const { return pointerInside_; }
    // Pushes the state tint to the target graphic (the UI system calls it each frame).
    void RefreshTint();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

protected:
    // Active, enabled and interactable: what a pointer action needs.
    bool CanAct() const { return IsActiveAndEnabled() && IsInteractable(); }
    UiProblem problem_;

private:
    bool pointerDown_ = false;
    bool pointerInside_ = false;
};

} // namespace engine
