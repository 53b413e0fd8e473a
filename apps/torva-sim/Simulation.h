#pragma once
#include "SimCsv.h"
#include "SimOptions.h"
#include "SimPlot.h"
#include "SimTimeline.h"

#include "platform/core/Object.h"

#include <cstdio>
#include <memory>
#include <string>

namespace engine {
class HeadlessRunner;
class Template;
}
class SimDriver;
class TORVA_CarController;

// One torva-sim run: the scene loaded headless with a fixed frame time, the
// vehicle spawned as the player's through the API facade (or the scene's own),
// its inputs played from a timeline, and telemetry written as CSV rows and a
// plot. Tests and benchmarks run it in-process; main() only adds the command
// line and the report. Unless asked for the full run (--full, or --audio to
// listen), it leaves out what only a viewer would see or hear.
class Simulation {
public:
    explicit Simulation(SimOptions options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Reads the inputs file, loads the scene and the vehicle, applies the
    // command line's physics step and frame rate (after the scene's registry
    // applied the settings asset's, so the command line wins) and opens the
    // outputs. False with a message for a bad argument or file: nothing runs then.
    bool Setup(std::string& error);
    // Runs the next frame: inputs, simulation, a CSV row when one is due, a plot sample.
    void Step();
    // All frames the options ask for; `report` (may be null) gets a line once per simulated second.
    void Run(std::FILE* report);
    // Writes the plot and closes the CSV; false with a message when an output cannot be written.
    bool Finish(std::string& error);

    engine::HeadlessRunner& runner() { return *runner_; }
    // The vehicle being driven; null in a scene without one.
    TORVA_CarController* vehicle() const;
    SimDriver* driver() const;
    const SimPlot& plot() const { return plot_; }
    const SimOptions& options() const { return options_; }
    int framesRun() const { return frame_; }
    // Frames the options ask for.
    int frameCount() const;
    // Game time after the frames run so far, seconds.
    double time() const;

private:
    bool FindVehicle(std::string& error);
    void LeaveOutThePresentation();
    engine::Template* LoadTemplate(const std::string& name, std::string& error);
    void Report(std::FILE* out);

    SimOptions options_;
    std::unique_ptr<engine::HeadlessRunner> runner_;
    SimTimeline timeline_;
    engine::Ref<TORVA_CarController> vehicle_;
    engine::Ref<SimDriver> driver_;
    SimCsv csv_;
    bool csvOpen_ = false;
    SimPlot plot_;
    int frame_ = 0;
};
