// torva-sim: the timeline reaching the car, the telemetry and the plot, the
// physics step it is asked for, repeatability, and the clear refusal of bad
// arguments and files. Runs in-process through Simulation where the inside
// matters, and as the program where the command line does.
#include "SimCsv.h"
#include "SimDriver.h"
#include "Simulation.h"

#include "platform/app/HeadlessRunner.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "support/AllocationCounter.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Gearbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A telemetry table kept as text, so tests can compare a cell's exact spelling; At converts to
// numbers where that is wanted.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    int Column(const std::string& name) const {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        // Marks the test as failed but lets it go on; 0 keeps the caller's index inside any row
        // that has cells.
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // The value of `name` in the row whose time is closest to `t`.
    double At(const std::string& name, double t) const {
        const int tc = Column("t"), c = Column(name);
        // A tie keeps the earlier row, as the comparison is strict. There is no limit on the
        // distance: a time past the end gives the last row.
        const std::vector<std::string>* best = nullptr;
        for (const auto& r : rows)
            if (!best || std::abs(std::stod(r[tc]) - t) < std::abs(std::stod((*best)[tc]) - t)) best = &r;
        return best ? std::stod((*best)[c]) : 0.0;
    }
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    // getline yields nothing after a final comma, so "a,b," would come out as two cells. The empty
    // third is added here to keep the row as long as its header.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

// Takes the first line as the header and splits on bare commas; quoted cells are not handled.
Csv ReadCsv(const std::string& text) {
    Csv csv;
    std::istringstream in(text);
    std::string line;
    if (std::getline(in, line)) csv.header = Split(line);
    while (std::getline(in, line)) csv.rows.push_back(Split(line));
    return csv;
}

// A file that cannot be opened gives an empty string, so it shows up as a failed check on the
// contents.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a scratch folder and helpers to run the simulator either in this process or as a
// program. Files written under the same name within a test replace one another.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::ClearTail();
        dir = fs::temp_directory_path() / ("torva_simtest_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Assets loaded by one test must not carry over into the next, which may give another file
        // the same name.
        engine::Assets::UnloadAll();
        engine::Log::SetEcho(true);
        // The error_code form does not throw, so a folder that cannot be removed does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed on.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // The sedan on the Blank scene, driven by `inputs`.
    SimOptions Drive(const std::string& inputs, float seconds) {
        SimOptions o;
        o.scene = "Blank";
        o.vehicle = "Sedan";
        o.seconds = seconds;
        // The name is fixed, so a second call in the same test replaces the first one's timeline.
        o.inputsFile = Write("inputs.json", inputs);
        return o;
    }

    // torva-sim as a program: its exit code, standard output and standard error.
    struct Outcome {
        // Stays apart from real exit codes; Program also sets -1 when the program did not exit
        // normally.
        int code = -1;
        std::string out, err;
    };
    Outcome Program(const std::string& arguments) {
        // Two files keep the streams apart, so a test can tell the summary from the data. Each
        // call overwrites them, but their text has been copied into the Outcome by then.
        const std::string out = Path("stdout.txt"), err = Path("stderr.txt");
        const int status = std::system((std::string(TORVA_SIM_BINARY) + " " + arguments + " > " + out + " 2> " + err).c_str());
        Outcome o;
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = ReadFile(out);
        o.err = ReadFile(err);
        return o;
    }

    fs::path dir;
};

// Full throttle from the start, steering one way at 1.5 s and the other at 4 s, engine off at 5 s.
// The later keys leave the throttle out on purpose: it has to hold.
constexpr const char* kPullAway = R"({"keys": [{"t": 0, "throttle": 1}, {"t": 1.5, "steer": 0.5}, {"t": 4, "steer": -0.5}],
  "commands": [{"t": 0, "do": "StartEngine"}, {"t": 5, "do": "KillEngine"}]})";

} // namespace

TEST_F(SimTest, TheTimelineDrivesTheCarAndTheCsvNamesEveryColumn) {
    const Outcome o = Program("--scene Blank --vehicle Sedan --seconds 6 --every 6 --inputs " +
                              Write("inputs.json", kPullAway) + " --csv " + Path("drive.csv"));
    // Stops here on failure, since the CSV may not exist and the checks below would only add
    // noise.
    ASSERT_EQ(o.code, 0) << o.err;
    const Csv csv = ReadCsv(ReadFile(Path("drive.csv")));

    std::string header = "t,speed,engineRPM,currentGear,direction,throttleInput_P,brakeInput_P,steerInput_P,"
                         "handbrakeInput_P,clutchInput_P,nosInput_P,fuelInput_V,throttleInput_V,brakeInput_V,"
                         "steerInput_V,handbrakeInput_V,clutchInput_V,gearInput_V,nosInput_V,wheelRPM2Speed,"
                         "producedEngineTorque,producedGearboxTorque,producedDifferentialTorque,steerAngle,"
                         "pos_x,pos_y,pos_z,yaw";
    // Seven columns for each of four wheels, 28 on top of the 28 above, so 56 in all.
    for (int i = 0; i < 4; ++i)
        for (const char* w : {"rpm", "steerAngle", "forwardSlip", "sidewaysSlip", "isGrounded", "groundIndex", "totalSlip"})
            header += ",wheel" + std::to_string(i) + "_" + w;
    // The newline is part of the comparison, so an extra column at the end fails as well.
    EXPECT_EQ(ReadFile(Path("drive.csv")).substr(0, header.size() + 1), header + "\n");

    // A row every 6 frames of 1/60 s: ten a second, at their own times.
    ASSERT_EQ(csv.rows.size(), 60u);
    // The first row comes after six frames, at 6 / 60 s, not at time 0; the last falls exactly on
    // the end of the run.
    EXPECT_EQ(csv.rows.front()[0], "0.1000");
    EXPECT_EQ(csv.rows.back()[0], "6.0000");
    // At indexes rows by the header's columns, so a short row has to stop the test here.
    for (const auto& row : csv.rows) ASSERT_EQ(row.size(), csv.header.size()) << row[0];

    // The start command cranks the engine (below idle, no fuel), then it
    // pulls; a key's values hold until a later key changes them; the kill
    // cuts the fuel while the throttle is still held.
    EXPECT_LT(csv.At("engineRPM", 0.5), 800.0);
    EXPECT_EQ(csv.At("fuelInput_V", 0.5), 0.0);
    EXPECT_EQ(csv.At("fuelInput_V", 2.0), 1.0);
    EXPECT_GT(csv.At("engineRPM", 2.0), 1000.0);
    EXPECT_EQ(csv.At("throttleInput_P", 1.0), 1.0);
    // The first steering key is at 1.5 s, so at 1.0 the input is still at its default.
    EXPECT_EQ(csv.At("steerInput_P", 1.0), 0.0);
    EXPECT_GT(csv.At("steerInput_P", 3.0), 0.0);
    EXPECT_EQ(csv.At("throttleInput_P", 4.5), 1.0);
    EXPECT_LT(csv.At("steerInput_P", 4.5), 0.0);
    EXPECT_GT(csv.At("speed", 4.0), 15.0);
    EXPECT_GT(csv.At("pos_z", 4.0), csv.At("pos_z", 1.0) + 5.0); // the sedan faces +z
    // One second after the kill: the pedal is still down, so the missing fuel and torque come from
    // the command and not from the driver.
    EXPECT_EQ(csv.At("throttleInput_P", 6.0), 1.0);
    EXPECT_EQ(csv.At("fuelInput_V", 6.0), 0.0);
    EXPECT_EQ(csv.At("producedEngineTorque", 6.0), 0.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(csv.At("wheel" + std::to_string(i) + "_isGrounded", 3.0), 1.0);
    EXPECT_GT(csv.At("wheel2_rpm", 3.0), 100.0); // a rear, driven wheel
}

TEST(SimTimeline, KeysHoldInTimeOrderWhateverTheirOrderInTheFile) {
    SimTimeline timeline;
    std::string error;
    // The keys are given as 2, 0, 1 and have to be read as 0, 1, 2. By 2.5 s the throttle comes
    // from the key at 2 and the steering still from the key at 1.
    ASSERT_TRUE(ParseSimTimeline(R"({"keys": [{"t": 2, "throttle": 0.5}, {"t": 0, "throttle": 1}, {"t": 1, "steer": 0.3}],
        "commands": [{"t": 3, "do": "B"}, {"t": 1, "do": "A"}, {"t": 3, "do": "C"}]})",
                                 "test", timeline, error))
        << error;
    struct Case {
        double t;
        float throttle, steer;
    };
    // One cursor is shared by all the calls, so the jump from 100 back to 0.2 checks that a
    // position left far ahead does not spoil an earlier lookup.
    std::size_t cursor = 0;
    // Forward through time, then back to the start, as a rerun would.
    for (const Case& c : {Case{0.0, 1.0f, 0.0f}, Case{0.5, 1.0f, 0.0f}, Case{1.0, 1.0f, 0.3f}, Case{2.5, 0.5f, 0.3f},
                          Case{100.0, 0.5f, 0.3f}, Case{0.2, 1.0f, 0.0f}}) {
        SCOPED_TRACE(c.t);
        const SimInputs& in = timeline.At(c.t, cursor);
        EXPECT_EQ(in.throttle, c.throttle);
        EXPECT_EQ(in.steer, c.steer);
        // No key mentions the brake, so it has to keep its default of 0 throughout.
        EXPECT_EQ(in.brake, 0.0f);
    }
    EXPECT_EQ(timeline.At(-1.0, cursor).throttle, 0.0f); // before the first key
    // Commands at the same time keep their order in the file.
    ASSERT_EQ(timeline.commands.size(), 3u);
    EXPECT_EQ(timeline.commands[0].name, "A");
    EXPECT_EQ(timeline.commands[1].name, "B");
    EXPECT_EQ(timeline.commands[2].name, "C");
}

TEST_F(SimTest, TheSameRunGivesTheSameTelemetryWithOrWithoutThePresentation) {
    // All three runs share one inputs file, so the CSV path and --full are the only differences
    // between them.
    const std::string inputs = Write("inputs.json", kPullAway);
    const std::string run = "--scene Blank --vehicle Sedan --seconds 5 --inputs " + inputs + " --csv ";
    ASSERT_EQ(Program(run + Path("a.csv")).code, 0);
    ASSERT_EQ(Program(run + Path("b.csv")).code, 0);
    ASSERT_EQ(Program(run + Path("c.csv") + " --full").code, 0);
    const std::string a = ReadFile(Path("a.csv"));
    // Two empty files would be equal too, so this makes sure there is telemetry to compare.
    EXPECT_GT(a.size(), 10000u);
    EXPECT_EQ(a, ReadFile(Path("b.csv")));
    EXPECT_EQ(a, ReadFile(Path("c.csv"))); // the cameras, visual wheels and sound never act back
}

TEST_F(SimTest, CsvOnStandardOutputCarriesNothingElse) {
    // A lone dash sends the CSV to standard output. Two seconds are 120 frames, which at one row
    // in 30 gives the four rows expected below.
    const Outcome o = Program("--scene Blank --vehicle Sedan --seconds 2 --every 30 --csv - --inputs " +
                              Write("inputs.json", kPullAway));
    ASSERT_EQ(o.code, 0) << o.err;
    const Csv csv = ReadCsv(o.out);
    // Any message printed ahead of the table would take the header's place and fail here.
    ASSERT_EQ(csv.header.front(), "t");
    ASSERT_EQ(csv.rows.size(), 4u);
    for (const auto& row : csv.rows) EXPECT_EQ(row.size(), csv.header.size());
    EXPECT_NE(o.err.find("frames"), std::string::npos); // the summary went to standard error
}

TEST_F(SimTest, TheCommandLinePhysicsStepWinsOverTheScenesSettings) {
    // Blank's registry sets the settings asset's step (0.02 s) when the scene loads.
    struct Case {
        const char* name;
        float fixedStep;
        float expected;
    };
    // A step of 0 means none was asked for, so the scene's 0.02 has to remain; 0.005 has to
    // replace it.
    for (const Case& c : {Case{"the scene's step", 0.0f, 0.02f}, Case{"the command line's", 0.005f, 0.005f}}) {
        SCOPED_TRACE(c.name);
        SimOptions o = Drive(kPullAway, 1.0f);
        o.fixedStep = c.fixedStep;
        Simulation sim(o);
        std::string error;
        ASSERT_TRUE(sim.Setup(error)) << error;
        // Read after Setup, because loading the scene sets a step of its own; one applied before
        // that would be lost.
        EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), c.expected);
        sim.Run(nullptr);
        // The physics clock moves in whole steps, so it may end up to one step away from the
        // second that was asked for.
        EXPECT_NEAR(engine::Time::fixedTime(), 1.0f, c.expected);
        ASSERT_TRUE(sim.Finish(error)) << error;
    }
}

TEST_F(SimTest, CommandsReachThePartsTheyName) {
    using Gear = TORVA_Gearbox::TransmissionType;
    // Each case gives a check that has to be false at `before` and true at the end, which ties the
    // change to the command.
    struct Case {
        const char* name;
        const char* commands; // after the engine start at t = 0
        double before;        // a time at which the command has not acted yet
        bool (*acted)(TORVA_CarController&);
    };
    // In the first case the check falls at 1.0 s, between the two upshifts, so gear 2 is not
    // reached yet. ToggleGear is given a name there and a number in the next case, so both forms
    // are covered.
    const Case cases[] = {
        {"the input manager's gear shifts, on a manual gearbox",
         R"({"t": 0.2, "do": "ToggleGear", "arg": "Manual"}, {"t": 0.5, "do": "GearShiftUp"}, {"t": 1.5, "do": "GearShiftUp"})",
         1.0, [](TORVA_CarController& v) { return v.Gearbox()->transmissionType == Gear::Manual && v.Gearbox()->currentGear == 2; }},
        {"a gearbox operation with its argument",
         R"({"t": 0.2, "do": "ToggleGear", "arg": 0}, {"t": 0.5, "do": "ShiftToGear", "arg": 3})", 0.4,
         [](TORVA_CarController& v) { return v.Gearbox()->currentGear == 3; }},
        {"the car controller's own", R"({"t": 1.5, "do": "KillEngine"})", 1.4,
         [](TORVA_CarController& v) { return !v.Engine()->engineRunning; }},
        {"control taken away", R"({"t": 0.5, "do": "SetCanControl", "arg": false})", 0.4,
         [](TORVA_CarController& v) { return !v.canControl; }},
        {"the gear lever by its index", R"({"t": 0.5, "do": "AutomaticGear", "arg": 3})", 0.4,
         [](TORVA_CarController& v) {
             // Index 3 has to put the gearbox into its DNRP mode and set the lever to P; either
             // one alone is not enough.
             return v.Gearbox()->transmissionType == Gear::Automatic_DNRP &&
                    v.Gearbox()->automaticGearSelector == TORVA_Gearbox::SemiAutomaticDNRPGear::P;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine start is put in front of every case's own commands, so a case lists just what
        // it is testing.
        Simulation sim(Drive(std::string(R"({"commands": [{"t": 0, "do": "StartEngine"}, )") + c.commands + "]}", 2.5f));
        std::string error;
        ASSERT_TRUE(sim.Setup(error)) << error;
        ASSERT_NE(sim.vehicle(), nullptr);
        while (sim.time() < c.before) sim.Step();
        // The loop can overshoot `before` by up to one frame, about 0.017 s; the cases leave at
        // least 0.1 s before the command is due.
        EXPECT_FALSE(c.acted(*sim.vehicle()));
        sim.Run(nullptr);
        EXPECT_TRUE(c.acted(*sim.vehicle()));
        // A command could reach its part and still log an error on the way, which the check above
        // would miss.
        EXPECT_EQ(engine::Log::ErrorCount(), 0u);
    }
}

TEST_F(SimTest, TheScenesOwnVehicleIsDrivenOrReplacedInItsPlace) {
    {
        SimOptions o = Drive(kPullAway, 3.0f);
        // Drive asks for the Sedan template; an empty name leaves the car that the scene already
        // contains.
        o.vehicle.clear();
        Simulation sim(o);
        std::string error;
        ASSERT_TRUE(sim.Setup(error)) << error;
        ASSERT_NE(sim.vehicle(), nullptr);
        EXPECT_EQ(sim.vehicle()->sceneObject().name(), "Sedan");
        EXPECT_FALSE(sim.vehicle()->Engine()->engineRunning); // every run starts with the engine off
        // Copied before the run, as the distance is measured from wherever the scene placed the
        // car.
        const engine::Vector3 start = sim.vehicle()->transform().position();
        sim.Run(nullptr);
        EXPECT_GT(sim.vehicle()->transform().position().z, start.z + 3.0f);
    }
    {
        // A template file of the tuner's own takes the scene vehicle's place.
        std::string sedan = ReadFile(engine::Assets::Resolve("templates/Sedan"));
        const std::string from = "\"name\": \"Sedan\"";
        // std::string::replace throws when given npos, so a template spelt differently has to stop
        // the test first.
        ASSERT_NE(sedan.find(from), std::string::npos);
        // The new name is what tells the template's car from the scene's own, which is otherwise
        // the same sedan.
        sedan.replace(sedan.find(from), from.size(), "\"name\": \"Tuned\"");
        SimOptions o = Drive(kPullAway, 0.5f);
        // The option takes the path of a file here, where Drive gives a template's name.
        o.vehicle = Write("Tuned.json", sedan);
        Simulation sim(o);
        std::string error;
        ASSERT_TRUE(sim.Setup(error)) << error;
        ASSERT_NE(sim.vehicle(), nullptr);
        EXPECT_EQ(sim.vehicle()->sceneObject().name(), "Tuned");
        // Taken before the first step, so it is the place the car was given and not one it has
        // driven to.
        const engine::Vector3 place = sim.vehicle()->transform().position();
        sim.Run(nullptr);
        const auto vehicles = engine::Scene::Current().FindAll<TORVA_CarController>(true);
        // Exactly one car, and the one the simulation drives, means the scene's sedan was removed
        // and not left standing beside it.
        ASSERT_EQ(vehicles.size(), 1u);
        EXPECT_EQ(vehicles[0], sim.vehicle());
        EXPECT_NEAR(place.z, -150.0f, 0.01f); // where Blank puts its sedan
    }
}

TEST_F(SimTest, RowsAreWrittenTheSameInEveryLocaleAndAllocateNothing) {
    // A decimal comma and digit grouping, as a German desktop would have them.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale owns the facet and deletes it. Streams made from here on pick it up, so it
    // has to be in place before the Simulation opens its files; the old one is kept to be put
    // back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));

    SimOptions o = Drive(kPullAway, 20.0f);
    o.csvFile = Path("drive.csv");
    o.plotFile = Path("drive.svg");
    std::size_t allocations = 0;
    {
        Simulation sim(o);
        std::string error;
        ASSERT_TRUE(sim.Setup(error)) << error;
        // 600 frames are 10 s of driving, enough for buffers and caches to reach their size before
        // counting starts.
        for (int i = 0; i < 600; ++i) sim.Step(); // past the start, the first shifts and every first use
        testsupport::AllocationScope scope;
        for (int i = 0; i < 120; ++i) sim.Step(); // a row and a plot sample every frame
        // Read before Finish, whose closing work on the files is not part of the per-frame
        // promise.
        allocations = scope.Allocations();
        ASSERT_TRUE(sim.Finish(error)) << error;
    }
    // Put back before the CSV is read, so the test's own parsing runs under the usual rules.
    std::locale::global(previous);
    EXPECT_EQ(allocations, 0u);

    const Csv csv = ReadCsv(ReadFile(Path("drive.csv")));
    // 600 warm-up frames and 120 counted ones, a row for each; the 20 s in the options are not run
    // to the end.
    ASSERT_EQ(csv.rows.size(), 720u);
    for (const auto& row : csv.rows) {
        // A decimal comma would split one cell into two, so it shows up here as a row that is too
        // long.
        ASSERT_EQ(row.size(), csv.header.size()) << row[0];
        for (const std::string& cell : row) {
            // A plain number: digits, one '.', a sign, an exponent; never grouped.
            char* end = nullptr;
            // strtod stops at the first character it cannot use, so a grouped "1.234.567" leaves
            // `end` on the second point and not at the terminator.
            std::strtod(cell.c_str(), &end);
            ASSERT_EQ(*end, '\0') << cell;
        }
    }
    // Rows count from 0, so this is frame 30, and 30 / 60 s is 0.5, written with a point.
    EXPECT_EQ(csv.rows[29][0], "0.5000");
}

TEST_F(SimTest, ThePlotShowsSpeedEngineSpeedAndGearOverTime) {
    // Eight seconds of throttle take the car through the gears; the brake then brings the speed
    // line down again.
    const std::string inputs = Write("inputs.json", R"({"keys": [{"t": 0, "throttle": 1}, {"t": 8, "throttle": 0, "brake": 1}],
      "commands": [{"t": 0, "do": "StartEngine"}]})");
    const Outcome o = Program("--scene Blank --vehicle Sedan --seconds 10 --inputs " + inputs + " --plot " + Path("p.svg"));
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string svg = ReadFile(Path("p.svg"));
    // Searching backwards from position 0 can match at the very start and nowhere else, so nothing
    // may come before the XML header.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    // The angle brackets pin down a whole label: ">1<" does not match the 1 in ">10<".
    for (const char* text : {">speed (km/h)<", ">engine speed (rpm)<", ">gear<", ">time (s)<", ">0<", ">10<", ">N<",
                             ">1<", ">2<", "class=\"speed\" points=", "class=\"rpm\" points=", "class=\"gear\" points="})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    // Three panels, each framed; every point lies inside the picture.
    std::size_t frames = 0;
    // Starting one past the last match keeps the search from finding the same frame again.
    for (std::size_t p = svg.find("class=\"frame\""); p != std::string::npos; p = svg.find("class=\"frame\"", p + 1))
        ++frames;
    EXPECT_EQ(frames, 3u);
    // The 8 is the length of points=" and moves past it to the first coordinate. The search starts
    // at the speed line's class, so the other two lines are not read.
    const std::size_t points = svg.find("points=\"", svg.find("class=\"speed\"")) + 8;
    std::istringstream in(svg.substr(points, svg.find('"', points) - points));
    std::string pair;
    int count = 0;
    while (in >> pair) {
        // Each entry is "x,y" with blanks between entries, which is why >> can take them one at a
        // time.
        const double x = std::stod(pair.substr(0, pair.find(','))), y = std::stod(pair.substr(pair.find(',') + 1));
        // The limits are those of the speed panel, so a point that strays into a neighbouring
        // panel fails too.
        ASSERT_GE(x, 80.0);
        ASSERT_LE(x, 936.0);
        ASSERT_GE(y, 48.0);
        ASSERT_LE(y, 218.0);
        ++count;
    }
    // With no points at all the loop would check nothing and pass.
    EXPECT_GT(count, 100);
}

TEST_F(SimTest, BadArgumentsAndFilesAreRefusedWithAMessageAndExitCodeTwo) {
    // A valid template that holds no car, so it loads and is refused for that reason and not as a
    // broken file.
    const std::string crate = Write("Crate.json", R"({"type": "Template", "root": {"name": "Crate", "components": [{"type": "BoxCollider"}]}})");
    struct Case {
        const char* name;
        std::string inputs;    // written to the inputs file, when not empty
        std::string arguments; // after the scene and vehicle
        const char* message;   // a part of what standard error says
    };
    // Each message is a fragment that names the culprit, such as the key's index or the misspelt
    // word, so a general complaint does not pass.
    const Case cases[] = {
        {"not JSON", "{\"keys\": [", "", "is not valid JSON"},
        {"an unknown member", R"({"key": []})", "", "unknown member \"key\""},
        {"a key without its time", R"({"keys": [{"throttle": 1}]})", "", "keys[0]: has no \"t\""},
        {"a misspelt input", R"({"keys": [{"t": 0, "throtle": 1}]})", "", "unknown input \"throtle\""},
        {"a time before the start", R"({"keys": [{"t": -1, "throttle": 1}]})", "", "at least 0"},
        {"an input that is not a number", R"({"keys": [{"t": 0, "steer": "left"}]})", "", "\"steer\" must be a number"},
        {"an unknown command", R"({"commands": [{"t": 1, "do": "Fly"}]})", "", "commands[0] \"Fly\""},
        {"a command without its name", R"({"commands": [{"t": 1}]})", "", "has no \"do\""},
        {"an argument that does not fit", R"({"commands": [{"t": 1, "do": "ToggleGear", "arg": "Sideways"}]})", "",
         "Manual, Automatic, Automatic_DNRP"},
        {"a gear that is not whole", R"({"commands": [{"t": 1, "do": "ShiftToGear", "arg": 1.5}]})", "", "a whole number"},
        {"an argument nobody takes", R"({"commands": [{"t": 1, "do": "GearShiftUp", "arg": 1}]})", "", "takes no \"arg\""},
        {"an operation the file cannot call", R"({"commands": [{"t": 1, "do": "ReceiveOutput"}]})", "", "cannot give"},
        {"a missing inputs file", "", "--inputs " + (dir / "none.json").string(), "cannot be read"},
        {"a missing template", "", "--vehicle NoSuchCar", "vehicle template \"NoSuchCar\" not found"},
        {"a template without a car", "", "--vehicle " + crate, "has no TORVA_CarController"},
        {"an unwritable CSV file", "", "--csv " + (dir / "no" / "such" / "dir.csv").string(), "cannot write the CSV"},
        {"an unwritable plot", "", "--plot " + (dir / "no" / "such" / "p.svg").string(), "cannot write the plot"},
        {"a bad number of frames", "", "--every 0", "bad value for --every"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string arguments = "--scene Blank --seconds 1 ";
        // A case that brings its own vehicle must not get a second one in front of it.
        if (c.arguments.find("--vehicle") == std::string::npos) arguments += "--vehicle Sedan ";
        // Skipped when the case has no text, which leaves the missing-file case free to pass its
        // own --inputs.
        if (!c.inputs.empty()) arguments += "--inputs " + Write("bad.json", c.inputs) + " ";
        const Outcome o = Program(arguments + c.arguments);
        EXPECT_EQ(o.code, 2);
        // The exit code is the same for all the cases, so the text is what shows that the intended
        // check refused the run.
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("frames,"), std::string::npos); // nothing ran
    }
    // Telemetry of a scene without a vehicle has nothing to record.
    const Outcome o = Program("--scene Demo --seconds 1 --csv " + Path("x.csv"));
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("has no vehicle"), std::string::npos) << o.err;
}
