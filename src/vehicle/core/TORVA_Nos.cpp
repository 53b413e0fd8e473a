/*
 * Clears the nitrous flag on reload and names it to field visitors.
 */
#include "vehicle/core/TORVA_Nos.h"

#include "platform/core/Reflect.h"

void TORVA_Nos::Reload() {
    nosInUse = false;
}

void TORVA_Nos::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "nosInUse", nosInUse);
}
