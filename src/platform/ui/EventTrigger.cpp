#include "platform/ui/EventTrigger.h"

#include "platform/core/Reflect.h"

namespace engine {

void EventTrigger::Entry::Describe(FieldVisitor& v) {
    Visit(v, "eventID", eventID);
    Visit(v, "callback", callback);
}

void EventTrigger::AddListener(EventTriggerType type, std::function<void(const PointerEventData&)> fn) {
    Entry& e = triggers.emplace_back();
    e.eventID = type;
    e.callback.AddListener(std::move(fn));
}

void EventTrigger::Raise(EventTriggerType type, const PointerEventData& e) {
    // Entries must not be added from inside a callback: the list may move.
    for (std::size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i].eventID == type) triggers[i].callback.Invoke(e);
}

void EventTrigger::Describe(FieldVisitor& v) { Visit(v, "triggers", triggers); }

} // namespace engine
