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

TORVA_Nos* TORVA_OtherAddons::Nos() {
    if (!_nos) _nos.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_Nos>(transform()));
    return _nos.Get();
}
void TORVA_OtherAddons::Nos(TORVA_Nos* value) { _nos.Reset(value); }

TORVA_Visual_Dashboard* TORVA_OtherAddons::Dashboard() {
    if (!_dashboard) _dashboard.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_Visual_Dashboard>(transform()));
    return _dashboard.Get();
}
void TORVA_OtherAddons::Dashboard(TORVA_Visual_Dashboard* value) { _dashboard.Reset(value); }

TORVA_Exterior_Cameras* TORVA_OtherAddons::ExteriorCameras() {
    if (!_exteriorCameras) _exteriorCameras.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_Exterior_Cameras>(transform()));
    return _exteriorCameras.Get();
}
void TORVA_OtherAddons::ExteriorCameras(TORVA_Exterior_Cameras* value) { _exteriorCameras.Reset(value); }

TORVA_Exhausts* TORVA_OtherAddons::Exhausts() {
    if (!_exhausts) _exhausts.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_Exhausts>(transform()));
    return _exhausts.Get();
}
void TORVA_OtherAddons::Exhausts(TORVA_Exhausts* value) { _exhausts.Reset(value); }

TORVA_AI* TORVA_OtherAddons::AI() {
    if (!_AI) _AI.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_AI>(transform()));
    return _AI.Get();
}
void TORVA_OtherAddons::AI(TORVA_AI* value) { _AI.Reset(value); }

TORVA_Recorder* TORVA_OtherAddons::Recorder() {
    if (!_recorder) _recorder.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_Recorder>(transform()));
    return _recorder.Get();
}
void TORVA_OtherAddons::Recorder(TORVA_Recorder* value) { _recorder.Reset(value); }

TORVA_TrailerAttacher* TORVA_OtherAddons::TrailAttacher() {
    if (!_trailerAttacher) _trailerAttacher.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_TrailerAttacher>(transform()));
    return _trailerAttacher.Get();
}
void TORVA_OtherAddons::TrailAttacher(TORVA_TrailerAttacher* value) { _trailerAttacher.Reset(value); }

TORVA_Limiter* TORVA_OtherAddons::Limiter() {
    if (!_limiter) _limiter.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_Limiter>(transform()));
    return _limiter.Get();
}
void TORVA_OtherAddons::Limiter(TORVA_Limiter* value) { _limiter.Reset(value); }

TORVA_WheelBlur* TORVA_OtherAddons::WheelBlur() {
    if (!_wheelBlur) _wheelBlur.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_WheelBlur>(transform()));
    return _wheelBlur.Get();
}
void TORVA_OtherAddons::WheelBlur(TORVA_WheelBlur* value) { _wheelBlur.Reset(value); }

TORVA_FuelTank* TORVA_OtherAddons::FuelTank() {
    if (!_fuelTank) _fuelTank.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_FuelTank>(transform()));
    return _fuelTank.Get();
}
void TORVA_OtherAddons::FuelTank(TORVA_FuelTank* value) { _fuelTank.Reset(value); }

TORVA_BodyTilt* TORVA_OtherAddons::BodyTilt() {
    if (!_bodyTilt) _bodyTilt.Reset(TORVA_TryGetComponentInChildren::Get<TORVA_BodyTilt>(transform()));
    return _bodyTilt.Get();
}
void TORVA_OtherAddons::BodyTilt(TORVA_BodyTilt* value) { _bodyTilt.Reset(value); }
