#pragma once
#include "platform/core/SerializedEvent.h"

// Torque handed from one drivetrain stage to the next. Each stage owns one record
// and overwrites NM before every send, so passing torque never allocates.
struct TORVA_Output {
    float NM = 0.0f; // N*m
};

// A stage's torque output; its receivers (usually one ReceiveOutput of the next
// stage) are authored in the vehicle's template.
using TORVA_Event_Output = engine::SerializedEvent<const TORVA_Output&>;
