/*
 * Keeps a static list of enabled flares, joined in OnEnable and left in OnDisable, so a flare must
 * be disabled before it is destroyed; enabledFlares hands out that live list, not a copy.
 */
#include "platform/render/LensFlare.h"

#include "platform/core/Reflect.h"
#include "platform/render/ComponentList.h"

namespace engine {

namespace {
ComponentList<LensFlare>& Flares() {
    static ComponentList<LensFlare> list;
    return list;
}
} // namespace

void LensFlare::Describe(FieldVisitor& v) {
    Visit(v, "brightness", brightness);
    Visit(v, "color", color);
    Visit(v, "directional", directional);
}

void LensFlare::OnEnable() { Flares().Add(this); }
void LensFlare::OnDisable() { Flares().Remove(this); }

const std::vector<LensFlare*>& LensFlare::enabledFlares() { return Flares().items(); }

} // namespace engine
