#pragma once
#include "platform/core/Object.h"

#include <cstdio>
#include <string>
#include <vector>

class TORVA_CarController;
class TORVA_WheelCollider;

// Telemetry rows of one vehicle as comma-separated values: the time, the car
// controller's fields by their own names, the root's position and yaw, and
// seven values for each wheel in the vehicle's AllWheelColliders order
// (wheel0_... first). Numbers are written the same in every locale, floats in
// their shortest exact form. A row is formatted into a buffer sized when the
// columns are bound, so writing rows allocates nothing.
class SimCsv {
public:
    SimCsv() = default;
    ~SimCsv();
    SimCsv(const SimCsv&) = delete;
    SimCsv& operator=(const SimCsv&) = delete;

    // "-" writes to standard output. False with a message when the file cannot be written.
    bool Open(const std::string& path, std::string& error);
    // Takes the vehicle's wheels as they are now and writes the header line.
    void Bind(TORVA_CarController* vehicle);
    // One row of the vehicle's state at `t` seconds.
    void WriteRow(double t);
    // Flushes and closes; false with a message when writing failed on the way.
    bool Close(std::string& error);

    // The header's column names, in order.
    static std::vector<std::string> Columns(std::size_t wheelCount);
    std::size_t rowsWritten() const { return rows_; }

    // Appends `value` in its shortest exact form ("nan" and "inf" as such) to `out`; returns the new end.
    static char* Put(char* out, float value);

private:
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::string path_;
    engine::Ref<TORVA_CarController> vehicle_;
    std::vector<engine::Ref<TORVA_WheelCollider>> wheels_;
    std::vector<char> row_;
    std::size_t rows_ = 0;
};
