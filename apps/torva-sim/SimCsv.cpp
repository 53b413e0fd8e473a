/*
 * Turns the state of one vehicle into lines of CSV text. Open chooses the stream, Bind takes hold
 * of the wheels, sizes the row buffer and writes the header, WriteRow formats one line per call
 * into that buffer, and Close tells whether the output got through. Open has to come before Bind,
 * which skips the header while no file is open. Header and rows are built separately, so Columns
 * and WriteRow must keep the same order.
 */
#include "SimCsv.h"

#include "platform/core/Transform.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_WheelCollider.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The car controller's fields, by their own names, in the order of the header.
struct ControllerColumn {
    const char* name;
    // Each entry sets one of these two. WriteRow reads through real when it is set and through
    // whole otherwise, so an entry with neither would go through a null member pointer.
    float TORVA_CarController::*real = nullptr;
    int TORVA_CarController::*whole = nullptr;
};

// An entry added here reaches the header and the rows together; an int field needs nullptr in the
// place of real.
const ControllerColumn kControllerColumns[] = {
    {"speed", &TORVA_CarController::speed},
    {"engineRPM", &TORVA_CarController::engineRPM},
    {"currentGear", nullptr, &TORVA_CarController::currentGear},
    {"direction", nullptr, &TORVA_CarController::direction},
    {"throttleInput_P", &TORVA_CarController::throttleInput_P},
    {"brakeInput_P", &TORVA_CarController::brakeInput_P},
    {"steerInput_P", &TORVA_CarController::steerInput_P},
    {"handbrakeInput_P", &TORVA_CarController::handbrakeInput_P},
    {"clutchInput_P", &TORVA_CarController::clutchInput_P},
    {"nosInput_P", &TORVA_CarController::nosInput_P},
    {"fuelInput_V", &TORVA_CarController::fuelInput_V},
    {"throttleInput_V", &TORVA_CarController::throttleInput_V},
    {"brakeInput_V", &TORVA_CarController::brakeInput_V},
    {"steerInput_V", &TORVA_CarController::steerInput_V},
    {"handbrakeInput_V", &TORVA_CarController::handbrakeInput_V},
    {"clutchInput_V", &TORVA_CarController::clutchInput_V},
    {"gearInput_V", &TORVA_CarController::gearInput_V},
    {"nosInput_V", &TORVA_CarController::nosInput_V},
    {"wheelRPM2Speed", &TORVA_CarController::wheelRPM2Speed},
    {"producedEngineTorque", &TORVA_CarController::producedEngineTorque},
    {"producedGearboxTorque", &TORVA_CarController::producedGearboxTorque},
    {"producedDifferentialTorque", &TORVA_CarController::producedDifferentialTorque},
    {"steerAngle", &TORVA_CarController::steerAngle},
};
const char* const kPoseColumns[] = {"pos_x", "pos_y", "pos_z", "yaw"};
// WriteRow fills these seven by hand in this order, so a name added or moved here needs the same
// change there.
const char* const kWheelColumns[] = {"rpm", "steerAngle", "forwardSlip", "sidewaysSlip",
                                     "isGrounded", "groundIndex", "totalSlip"};
// Longest text of one value ("-1.2345678e-38"), with its comma.
constexpr std::size_t kCellWidth = 24;

char* PutInt(char* out, long long value) { return std::to_chars(out, out + kCellWidth, value).ptr; }

char* PutTime(char* out, double t) {
    // Frame times are at least a millisecond apart: four decimals tell every frame apart.
    return std::to_chars(out, out + kCellWidth, t, std::chars_format::fixed, 4).ptr;
}

} // namespace

// Writes no terminating zero; the caller provides kCellWidth characters of room.
char* SimCsv::Put(char* out, float value) {
    // Handled apart because the spelling std::to_chars gives a NaN differs between standard
    // libraries.
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::isinf(value)) {
        const char* text = value > 0 ? "inf" : "-inf";
        const std::size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    }
    return std::to_chars(out, out + kCellWidth, value).ptr;
}

// A destructor cannot report a failed write, so a caller that wants to know calls Close first; the
// call here then finds no file and does nothing.
SimCsv::~SimCsv() {
    std::string ignored;
    Close(ignored);
}

bool SimCsv::Open(const std::string& path, std::string& error) {
    path_ = path;
    if (path == "-") {
        file_ = stdout;
        ownsFile_ = false;
        return true;
    }
    // Binary mode keeps '\n' one byte on Windows too, so the file is the same on each platform.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the CSV file " + path;
        return false;
    }
    ownsFile_ = true;
    return true;
}

std::vector<std::string> SimCsv::Columns(std::size_t wheelCount) {
    std::vector<std::string> names{"t"};
    for (const ControllerColumn& c : kControllerColumns) names.emplace_back(c.name);
    for (const char* p : kPoseColumns) names.emplace_back(p);
    for (std::size_t i = 0; i < wheelCount; ++i)
        for (const char* w : kWheelColumns) names.push_back("wheel" + std::to_string(i) + "_" + w);
    return names;
}

void SimCsv::Bind(TORVA_CarController* vehicle) {
    vehicle_.Reset(vehicle);
    wheels_.clear();
    if (vehicle)
        for (const auto& w : vehicle->AllWheelColliders()) wheels_.push_back(w);
    const std::vector<std::string> columns = Columns(wheels_.size());
    // Four wheels make 1 + 23 + 4 + 4 * 7 = 56 columns, so 56 * 24 + 2 = 1346 characters. WriteRow
    // does not check the end of the buffer and relies on this size.
    row_.assign(columns.size() * kCellWidth + 2, '\0');
    if (!file_) return;
    std::string header;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) header += ',';
        header += columns[i];
    }
    header += '\n';
    std::fwrite(header.data(), 1, header.size(), file_);
}

void SimCsv::WriteRow(double t) {
    const TORVA_CarController* v = vehicle_.Get();
    if (!file_ || !v) return;
    char* p = row_.data();
    p = PutTime(p, t);
    for (const ControllerColumn& c : kControllerColumns) {
        *p++ = ',';
        p = c.real ? Put(p, v->*c.real) : PutInt(p, v->*c.whole);
    }
    const engine::Vector3 pos = v->transform().position();
    const float pose[] = {pos.x, pos.y, pos.z, v->transform().eulerAngles().y};
    for (float x : pose) {
        *p++ = ',';
        p = Put(p, x);
    }
    for (const auto& ref : wheels_) {
        const TORVA_WheelCollider* w = ref.Get();
        const engine::WheelCollider* physical = w ? w->WheelCollider() : nullptr;
        // A wheel that has gone (torn off, destroyed) keeps its columns, empty.
        if (!w || !physical) {
            // One comma for each wheel column keeps the wheels after this one under their own
            // headings.
            for (std::size_t k = 0; k < std::size(kWheelColumns); ++k) *p++ = ',';
            continue;
        }
        const float reals[] = {physical->rpm(), physical->steerAngle(), w->wheelHit.forwardSlip,
                               w->wheelHit.sidewaysSlip};
        for (float x : reals) {
            *p++ = ',';
            p = Put(p, x);
        }
        *p++ = ',';
        *p++ = w->isGrounded ? '1' : '0';
        *p++ = ',';
        p = PutInt(p, w->groundIndex);
        *p++ = ',';
        p = Put(p, w->totalSlip);
    }
    *p++ = '\n';
    // The result is not looked at here: a failed write sets the stream's error flag, which Close
    // tests.
    std::fwrite(row_.data(), 1, static_cast<std::size_t>(p - row_.data()), file_);
    ++rows_;
}

bool SimCsv::Close(std::string& error) {
    if (!file_) return true;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    // fclose stands before ok so that the file is closed even when the flush has failed; standard
    // output is flushed but left open.
    if (ownsFile_) ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) error = "writing the CSV file " + path_ + " failed";
    return ok;
}
