#include "platform/ui/EventTrigger.h"

#include "platform/core/Reflect.h"

namespace engine {

void EventTrigger::Entry::Describe(FieldVisitor& v) {
    Visit(v, "eventID", eventID);
    Visit(v, "callback", callback);
}

void EventTrigger::AddListener(EventTriggerType type, std::function<void(const PointerEventData&)> fn) {
    // From inside a callback the list must not move under the entry being raised:
    // the new entry joins once the event has been delivered.
    Entry& e = raising_ > 0 ? added_.emplace_back() : triggers.emplace_back();
    e.eventID = type;
    e.callback.AddListener(std::move(fn));
}

void EventTrigger::Raise(EventTriggerType type, const PointerEventData& e) {
    ++raising_;
    const std::size_t count = triggers.size();
    for (std::size_t i = 0; i < count; ++i)
        if (triggers[i].eventID == type) triggers[i].callback.Invoke(e);
    if (--raising_ > 0 || added_.empty()) return;
    for (Entry& a : added_) triggers.push_back(std::move(a));
    added_.clear();
}

void EventTrigger::Describe(FieldVisitor& v) { Visit(v, "triggers", triggers); }

} // namespace engine
