/*
 * Clears the limiter's flag on reload and shows it to field visitors.
 */
#include "vehicle/core/TORVA_Limiter.h"

#include "platform/core/Reflect.h"

void TORVA_Limiter::Reload() {
    limitingNow = false;
}

void TORVA_Limiter::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "limitingNow", limitingNow);
}
