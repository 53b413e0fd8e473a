/*
 * Carries out one run of a scene without a window, from set-up to the finished output files. Setup
 * must succeed before Step or Run, since it creates the runner, loads the scene, chooses the
 * vehicle, attaches the driver that gets the timeline, and opens the outputs. Step advances one
 * frame and records it; Run repeats this up to the requested length. Finish then closes the CSV
 * and writes the plot, which exists only in memory until that point. The frame counter is the
 * shared clock: game time, CSV rows and progress lines are all derived from it.
 */
#include "Simulation.h"

#include "SimDriver.h"

#include "platform/app/HeadlessRunner.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"
#include "vehicle/audio/TORVA_Audio.h"
#include "vehicle/camera/TORVA_Camera.h"
#include "vehicle/core/TORVA_WheelCollider.h"
#include "vehicle/camera/VehicleCameraTypes.h"
#include "vehicle/core/TORVA.h"
#include "vehicle/core/TORVA_AI.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/core/VehicleCoreTypes.h"
#include "vehicle/ui/VehicleUITypes.h"

#include <cmath>
#include <filesystem>

Simulation::Simulation(SimOptions options) : options_(std::move(options)) {}

// Closes the CSV for runs that end without Finish; the message is dropped because a destructor
// cannot return it. The explicit reset takes the runner down while the other members still exist.
Simulation::~Simulation() {
    std::string ignored;
    csv_.Close(ignored);
    runner_.reset();
}

TORVA_CarController* Simulation::vehicle() const { return vehicle_.Get(); }

SimDriver* Simulation::driver() const { return driver_.Get(); }

// Rounded, because a float can lie just below the decimal it was given as: 0.7 s at 60 frames per
// second comes to 41.9999993, which truncation would turn into 41 frames instead of 42.
int Simulation::frameCount() const {
    return static_cast<int>(std::lround(static_cast<double>(options_.seconds) * options_.frameRate));
}

// Divides the counter instead of summing frame times, so long runs do not drift. Frame 90 at 60
// frames per second is 1.5 s.
double Simulation::time() const { return static_cast<double>(frame_) / options_.frameRate; }

// Tries three readings of the name in turn: a .json file on disk, an asset name as given, and the
// same name under templates/. For "cars/mine.json" the folder "cars" becomes an asset root and the
// name "mine". Returns null with a message when none fits.
engine::Template* Simulation::LoadTemplate(const std::string& given, std::string& error) {
    std::string name = given;
    // A template file of the tuner's own, wherever it is: its folder joins the asset roots.
    const std::filesystem::path file(given);
    // Selects the overload that does not throw; a path that cannot be examined then counts as no
    // file.
    std::error_code ec;
    if (file.extension() == ".json" && std::filesystem::is_regular_file(file, ec)) {
        engine::Assets::AddRoot(std::filesystem::absolute(file).parent_path());
        name = file.stem().string();
    } else if (engine::Assets::Resolve(name).empty() && !engine::Assets::Resolve("templates/" + name).empty()) {
        // Used only when the plain name finds nothing, so an asset with exactly the given name
        // comes first.
        name = "templates/" + name;
    }
    if (!engine::Assets::IsValidName(name) || engine::Assets::Resolve(name).empty()) {
        error = "vehicle template \"" + given + "\" not found (looked for " + given + " and templates/" + given +
                " in the assets folder)";
        return nullptr;
    }
    engine::Asset* asset = engine::Assets::Load(name);
    // A cast from null gives null, so a failed load and an asset of another type end in the same
    // message.
    auto* found = dynamic_cast<engine::Template*>(asset);
    if (!found) error = "vehicle template \"" + given + "\" is not a template file";
    return found;
}

// Settles which vehicle the run drives and records. The candidate is the registry's active one, or
// else the first enabled vehicle without an AI; a vehicle named in the options replaces it. Having
// none at all is accepted as long as no input, CSV or plot file is asked for.
bool Simulation::FindVehicle(std::string& error) {
    // The registry applies the settings asset's overrides when it is created:
    // with the scene when the scene has one, or here.
    TORVA_SceneManager* registry = TORVA_SceneManager::Instance();
    TORVA_CarController* sceneVehicle = registry ? registry->activePlayerVehicle.Get() : nullptr;
    // A scene without a registry of its own: its first vehicle that no AI drives.
    if (!sceneVehicle)
        for (TORVA_CarController* v : engine::Scene::Current().FindAll<TORVA_CarController>()) {
            // May be null; a vehicle without add-ons counts as not driven by an AI.
            TORVA_OtherAddons* addons = v->OtherAddonsManager();
            if (v->enabled() && !(addons && addons->AI())) {
                sceneVehicle = v;
                break;
            }
        }

    if (!options_.vehicle.empty()) {
        engine::Template* vehicleTemplate = LoadTemplate(options_.vehicle, error);
        if (!vehicleTemplate) return false;
        // The new vehicle takes the place of the scene's own, or its template's authored place.
        engine::Vector3 position;
        engine::Quaternion rotation = engine::Quaternion::Identity();
        if (sceneVehicle) {
            // Copied before the old vehicle is destroyed, since its transform goes with it.
            position = sceneVehicle->transform().position();
            rotation = sceneVehicle->transform().rotation();
            engine::Destroy(&sceneVehicle->sceneObject());
        } else if (engine::SceneObject* prototype = vehicleTemplate->Prototype()) {
            position = prototype->transform().position();
            rotation = prototype->transform().rotation();
        }
        TORVA_CarController* spawned = TORVA::SpawnKELM(vehicleTemplate, position, rotation, true, true, false);
        if (!spawned) {
            error = "vehicle template \"" + options_.vehicle + "\" has no TORVA_CarController on its root";
            return false;
        }
        vehicle_.Reset(spawned);
    } else if (sceneVehicle) {
        // A vehicle taken from the registry is already the active one, so only one found by the
        // search is registered.
        if (registry && registry->activePlayerVehicle.Get() != sceneVehicle) TORVA::RegisterPlayerVehicle(sceneVehicle);
        vehicle_.Reset(sceneVehicle);
    }
    // Every run starts from the same state, whatever the scene authored: the
    // engine off, to be started by the timeline as the player would.
    if (TORVA_CarController* v = vehicle()) {
        TORVA::SetControl(v, true);
        TORVA::SetEngine(v, false);
    }

    // Setup relies on this check when it reads the vehicle's rpm limit for the plot without
    // testing for null.
    if (!vehicle_ && (!options_.inputsFile.empty() || !options_.csvFile.empty() || !options_.plotFile.empty())) {
        error = "scene \"" + options_.scene + "\" has no vehicle to drive or record; name one with --vehicle";
        return false;
    }
    return true;
}

void Simulation::LeaveOutThePresentation() {
    // Nobody watches or listens to a run like this, and none of these acts
    // back on the simulation (the telemetry is the same with --full): the
    // cameras are not drawn, the camera rigs stand still, the visual wheels
    // are not posed, and the sound components stay off (which also spares
    // the one-shot sources they make for every gear change).
    engine::Scene& scene = engine::Scene::Current();
    // Must follow FindVehicle: the loops below reach only components that exist now, and a spawned
    // vehicle brings its own.
    runner_->engine().RemoveSystem(&runner_->render());
    for (TORVA_Camera* rig : scene.FindAll<TORVA_Camera>(true)) rig->SetEnabled(false);
    for (TORVA_WheelCollider* wheel : scene.FindAll<TORVA_WheelCollider>(true)) wheel->alignWheels = false;
    for (TORVA_Audio* sound : scene.FindAll<TORVA_Audio>(true)) sound->SetEnabled(false);
}

// Stops at the first failure with a message in `error`. The steps depend on each other: the scene
// needs the runner, the vehicle needs the scene, and the driver and the recorders need the
// vehicle.
bool Simulation::Setup(std::string& error) {
    engine::HeadlessRunner::Options run;
    run.frameTime = 1.0f / options_.frameRate;
    run.seed = options_.seed;
    // With --audio the mix is rendered offline, in step with game time.
    run.audio = options_.audioFile.empty() ? engine::AudioBackend::Null : engine::AudioBackend::Loopback;
    runner_ = std::make_unique<engine::HeadlessRunner>(run);
    RegisterVehicleCoreTypes();
    RegisterVehicleCameraTypes();
    RegisterVehicleUITypes();

    // Read before the scene, so a mistake in the inputs file shows up without waiting for a scene
    // to load.
    if (!options_.inputsFile.empty() && !LoadSimTimeline(options_.inputsFile, timeline_, error)) return false;
    if (!engine::SceneManager::LoadScene(options_.scene)) {
        error = "scene \"" + options_.scene + "\" could not be loaded";
        return false;
    }
    if (!FindVehicle(error)) return false;

    // An audio file keeps the presentation too, because the sound components supply what is
    // captured.
    if (!options_.full && options_.audioFile.empty()) LeaveOutThePresentation();

    // After the registry's overrides, so the command line wins.
    if (options_.fixedStep > 0.0f) engine::Time::SetFixedDeltaTime(options_.fixedStep);
    engine::Time::SetTargetFrameRate(static_cast<int>(std::lround(options_.frameRate)));

    if (TORVA_CarController* v = vehicle()) {
        std::vector<SimBoundCommand> bound;
        // A command that cannot be bound ends the set-up here, before the first frame.
        if (!BindSimCommands(timeline_, *v, options_.inputsFile, bound, error)) return false;
        engine::SceneObject* holder = engine::SceneObject::Create("torva-sim driver");
        SimDriver* driver = holder->AddComponent<SimDriver>();
        // The driver gets a pointer to the member, so timeline_ must stay in place and unchanged
        // during the run.
        driver->Drive(v, &timeline_, std::move(bound));
        driver_.Reset(driver);
    }
    if (!options_.csvFile.empty()) {
        if (!csv_.Open(options_.csvFile, error)) return false;
        csv_.Bind(vehicle());
        // Set only once the file is open; Step and Finish go by this flag, not by the option.
        csvOpen_ = true;
    }
    if (!options_.plotFile.empty()) {
        // Found out now, not after a long run.
        std::FILE* probe = std::fopen(options_.plotFile.c_str(), "wb");
        // The probe creates the file or empties an existing one, so a run that breaks off leaves
        // an empty plot file.
        if (!probe) {
            error = "cannot write the plot file " + options_.plotFile;
            return false;
        }
        std::fclose(probe);
        // Step adds one sample per frame, so 600 frames fit into 601 places and none is dropped.
        plot_.Reserve(static_cast<std::size_t>(frameCount()) + 1);
        plot_.SetRpmLimit(vehicle()->maxEngineRPM);
    }
    if (!options_.audioFile.empty() && !runner_->audio().StartCapture(options_.audioFile)) {
        error = "cannot write the audio to " + options_.audioFile;
        return false;
    }
    return true;
}

// The counter goes up after the runner has stepped, so samples carry the time at the end of their
// frame: at 60 frames per second the first is at 1/60 s, not at 0.
void Simulation::Step() {
    runner_->Step();
    ++frame_;
    const TORVA_CarController* v = vehicle();
    // `every` must be at least 1, since it is the divisor. A value of 10 writes rows for frames
    // 10, 20, 30 and so on.
    if (csvOpen_ && frame_ % options_.every == 0) csv_.WriteRow(time());
    if (!options_.plotFile.empty() && v) {
        SimPlot::Sample s;
        s.t = static_cast<float>(time());
        s.speed = v->speed;
        s.rpm = v->engineRPM;
        // Reverse is tested first, so a shift while reversing still records -1. A shift or zero
        // gear input records neutral. Otherwise the zero-based gear is raised by one: currentGear
        // 2 is plotted as 3.
        s.gear = v->direction != 1 ? -1 : (v->shiftingNow || v->gearInput_V == 0.0f) ? 0 : v->currentGear + 1;
        plot_.Add(s);
    }
}

// Prints one progress line. Without a vehicle it lists the scene's root objects and their
// positions instead. The gear here is -1 or the one-based gear and has no neutral, unlike the
// plot's samples.
void Simulation::Report(std::FILE* out) {
    std::fprintf(out, "t=%6.2fs", time());
    if (const TORVA_CarController* v = vehicle()) {
        const engine::Vector3 p = v->transform().position();
        std::fprintf(out, "  %s: %7.2f km/h %6.0f rpm gear %d  at (%.2f, %.2f, %.2f)", v->sceneObject().name().c_str(),
                     v->speed, v->engineRPM, v->direction != 1 ? -1 : v->currentGear + 1, p.x, p.y, p.z);
    } else {
        for (const auto& root : runner_->scene().roots()) {
            const engine::Vector3 p = root->transform().position();
            std::fprintf(out, "  %s (%.2f, %.2f, %.2f)", root->name().c_str(), p.x, p.y, p.z);
        }
    }
    std::fprintf(out, "\n");
}

void Simulation::Run(std::FILE* report) {
    const int frames = frameCount();
    // One line per second of game time. The minimum of 1 avoids a division by zero when a frame
    // rate below 0.5 rounds to 0.
    const int reportEvery = std::max(1, static_cast<int>(std::lround(options_.frameRate)));
    while (frame_ < frames) {
        Step();
        // The last frame is reported even off the beat: 2.5 s at 60 frames per second gives lines
        // at frames 60, 120 and 150. A null `report` keeps the run quiet.
        if (report && (frame_ % reportEvery == 0 || frame_ == frames)) Report(report);
    }
}

// Tries both outputs even if the first fails, so a CSV error does not cost the user the plot.
bool Simulation::Finish(std::string& error) {
    bool ok = true;
    if (csvOpen_) {
        // Cleared first, so a second call does not close the CSV again.
        csvOpen_ = false;
        ok = csv_.Close(error);
    }
    if (!options_.plotFile.empty()) {
        std::string title = "torva-sim: " + options_.scene;
        if (const TORVA_CarController* v = vehicle()) title += ", " + v->sceneObject().name();
        // Kept apart so that a plot failure does not overwrite the CSV's message; the first error
        // is the one returned.
        std::string plotError;
        if (!plot_.Write(options_.plotFile, title, plotError)) {
            if (ok) error = plotError;
            ok = false;
        }
    }
    return ok;
}
