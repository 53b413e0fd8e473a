#pragma once
#include "platform/core/FetchAhead.h"
#include "platform/core/SerializedEvent.h"

// Torque handed from one drivetrain stage to the next. Each stage owns one record
// and overwrites NM before every send, so passing torque never allocates.
struct TORVA_Output {
    float NM = 0.0f; // N*m
};

// A stage's torque output; its receivers (usually one ReceiveOutput of the next
// stage) are authored in the vehicle's template.
using TORVA_Event_Output = engine::SerializedEvent<const TORVA_Output&>;

// What sending `event` reads outside the stage, noted in `slot` and `slot + 1`
// of a stage's fetch list: the receiver records (stored apart from the stage),
// unless the event calls its one receiver directly, and the first receiver's
// handle record.
template <std::size_t N>
void NoteOutputLines(engine::FetchList<N>& list, std::size_t slot, const TORVA_Event_Output& event) {
    const auto& receivers = event.receivers();
    const std::size_t recordBytes = event.CallsDirectly() ? 0 : receivers.size() * sizeof(receivers.front());
    list.Note(slot, receivers.data(), recordBytes);
    const engine::Component* first = receivers.empty() ? nullptr : receivers.front().target.Get();
    list.Note(slot + 1, first ? first->Life().get() : nullptr, sizeof(engine::ObjectLife));
}
