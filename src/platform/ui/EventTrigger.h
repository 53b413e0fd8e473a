#pragma once
#include "platform/core/Component.h"
#include "platform/core/SerializedEvent.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/PointerHandlers.h"

#include <functional>
#include <vector>

namespace engine {

enum class EventTriggerType { PointerEnter = 0, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

// Routes pointer events of its object to receivers wired in data or code, for
// components that take pointer events without implementing the handlers
// (a steering wheel registers down, drag and end-drag here).
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    static constexpr const char* TypeNameStatic() { return "EventTrigger"; }

    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        SerializedEvent<const PointerEventData&> callback;
        void Describe(FieldVisitor& v);
    };
    std::vector<Entry> triggers;

    // Adds an entry for `type` with one listener at run time (a control wiring
    // itself up in its creation step). Called from inside a callback, the
    // entry hears the next event, not the one being delivered.
    void AddListener(EventTriggerType type, std::function<void(const PointerEventData&)> fn);

    void OnPointerEnter(PointerEventData& e) override { Raise(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Raise(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Raise(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Raise(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Raise(EventTriggerType::PointerClick, e); }
    void OnBeginDrag(PointerEventData& e) override { Raise(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Raise(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Raise(EventTriggerType::EndDrag, e); }

    void Describe(FieldVisitor& v) override;

private:
    void Raise(EventTriggerType type, const PointerEventData& e);

    int raising_ = 0;
    std::vector<Entry> added_; // entries added while raising
};

} // namespace engine
