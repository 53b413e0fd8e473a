/*
 * Finds a vehicle's optional add-ons on demand and keeps a reference to each one. A getter passes
 * its own reference and its own Part slot to the private Cached helper, which forwards both to the
 * component search with this manager as the object to search from. The setters write the same
 * references, so a registered add-on and a found one end up in the same place.
 */
#include "vehicle/core/TORVA_OtherAddons.h"

#include "vehicle/core/TORVA_AI.h"
#include "vehicle/core/TORVA_BodyTilt.h"
#include "vehicle/core/TORVA_Exhausts.h"
#include "vehicle/core/TORVA_Exterior_Cameras.h"
#include "vehicle/core/TORVA_FuelTank.h"
#include "vehicle/core/TORVA_Limiter.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_Recorder.h"
#include "vehicle/core/TORVA_TrailerAttacher.h"
#include "vehicle/core/TORVA_TryGetComponentInChildren.h"
#include "vehicle/core/TORVA_Visual_Dashboard.h"
#include "vehicle/core/TORVA_WheelBlur.h"

// The enum value picks the add-on's entry in _missedAt, so a failed search for one add-on does not
// hold back the search for another: Nos uses entry 0 and BodyTilt entry 10. Part::Count sizes the
// array and must stay last; passing it here would index past the end.
template <class T>
T* TORVA_OtherAddons::Cached(engine::Ref<T>& cache, Part part) {
    return TORVA_TryGetComponentInChildren::Cached(cache, _missedAt[static_cast<std::size_t>(part)], *this);
}

// The add-on is optional, so callers must be ready for null.
TORVA_Nos* TORVA_OtherAddons::Nos() {
    return Cached(_nos, Part::Nos);
}
// Replaces only the reference and leaves the entry in _missedAt alone; null empties the reference.
void TORVA_OtherAddons::Nos(TORVA_Nos* value) { _nos.Reset(value); }

TORVA_Visual_Dashboard* TORVA_OtherAddons::Dashboard() {
    return Cached(_dashboard, Part::Dashboard);
}
void TORVA_OtherAddons::Dashboard(TORVA_Visual_Dashboard* value) { _dashboard.Reset(value); }

TORVA_Exterior_Cameras* TORVA_OtherAddons::ExteriorCameras() {
    return Cached(_exteriorCameras, Part::ExteriorCameras);
}
void TORVA_OtherAddons::ExteriorCameras(TORVA_Exterior_Cameras* value) { _exteriorCameras.Reset(value); }

TORVA_Exhausts* TORVA_OtherAddons::Exhausts() {
    return Cached(_exhausts, Part::Exhausts);
}
void TORVA_OtherAddons::Exhausts(TORVA_Exhausts* value) { _exhausts.Reset(value); }

TORVA_AI* TORVA_OtherAddons::AI() {
    return Cached(_AI, Part::AI);
}
void TORVA_OtherAddons::AI(TORVA_AI* value) { _AI.Reset(value); }

TORVA_Recorder* TORVA_OtherAddons::Recorder() {
    return Cached(_recorder, Part::Recorder);
}
void TORVA_OtherAddons::Recorder(TORVA_Recorder* value) { _recorder.Reset(value); }

TORVA_TrailerAttacher* TORVA_OtherAddons::TrailAttacher() {
    return Cached(_trailerAttacher, Part::TrailerAttacher);
}
void TORVA_OtherAddons::TrailAttacher(TORVA_TrailerAttacher* value) { _trailerAttacher.Reset(value); }

TORVA_Limiter* TORVA_OtherAddons::Limiter() {
    return Cached(_limiter, Part::Limiter);
}
void TORVA_OtherAddons::Limiter(TORVA_Limiter* value) { _limiter.Reset(value); }

TORVA_WheelBlur* TORVA_OtherAddons::WheelBlur() {
    return Cached(_wheelBlur, Part::WheelBlur);
}
void TORVA_OtherAddons::WheelBlur(TORVA_WheelBlur* value) { _wheelBlur.Reset(value); }

TORVA_FuelTank* TORVA_OtherAddons::FuelTank() {
    return Cached(_fuelTank, Part::FuelTank);
}
void TORVA_OtherAddons::FuelTank(TORVA_FuelTank* value) { _fuelTank.Reset(value); }

TORVA_BodyTilt* TORVA_OtherAddons::BodyTilt() {
    return Cached(_bodyTilt, Part::BodyTilt);
}
void TORVA_OtherAddons::BodyTilt(TORVA_BodyTilt* value) { _bodyTilt.Reset(value); }
