#pragma once
#include "platform/core/Reference.h"
#include "platform/core/SerializedEvent.h"
#include "platform/math/Color.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

namespace engine {

class SceneObject;

// A choice among text options. A click opens a list under the widget, drawn
// above everything on its canvas; a click on an item chooses it, a click
// anywhere else closes the list. The caption shows the chosen option.
// Listeners hear each change of value once.
class Dropdown : public Selectable, public IPointerClickHandler {
public:
    static constexpr const char* TypeNameStatic() { return "Dropdown"; }

    struct OptionData {
        std::string text;
        void Describe(FieldVisitor& v);
    };

    ObjectRef<Text> captionText;  // shows the chosen option's text
    std::vector<OptionData> options;
    SerializedEvent<int> onValueChanged;

    // The open list's look, canvas units.
    float itemHeight = 30.0f;
    int itemFontSize = 14;
    Color listColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color itemColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color selectedItemColor{0.78f, 0.86f, 1.0f, 1.0f};
    Color itemTextColor{0.196f, 0.196f, 0.196f, 1.0f};

    // The chosen option, 0..options-1 (0 with no options).
    int value() const { return value_; }
    void SetValue(int v);
    // Shows an option without telling listeners (for code that mirrors a setting).
    void SetValueWithoutNotify(int v);
    // Puts the chosen option's text in the caption (after options change).
    void RefreshShownValue();
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    void Show();
    void Hide();
    bool IsExpanded() const;
    // The open list (its items are its children, in option order), or null.
    SceneObject* listObject() const;

    // An item of the open list, or the blocker behind it (index -1), was clicked.
    void OnItemChosen(int index);

    void OnPointerClick(PointerEventData& e) override;
    void Start() override;
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

private:
    void Set(int v, bool notify);
    int Clamp(int v) const;

    int value_ = 0;
    Ref<SceneObject> list_;
    Ref<SceneObject> blocker_;
};

} // namespace engine
