// The programs as a user runs them: torva draws a scene to a PNG off screen,
// torva-sim steps every scene of the build list headless.
#include "platform/render/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// std::system returns a wait status, not the exit code, so it has to be unpacked. A program ended
// by a signal gives -1, which matches none of the codes expected below.
int RunCommand(const std::string& command) {
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process id in the name keeps test processes running side by side from overwriting each
// other's files.
std::string Temp(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

} // namespace

TEST(Programs, TorvaWritesAScreenshotOfTheDemoScene) {
    const std::string png = Temp("demo.png");
    // The offscreen video and null audio drivers let this run on a machine with neither a display
    // nor a sound device.
    ASSERT_EQ(RunCommand(std::string("SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") + TORVA_BINARY +
                  " --scene Demo --screenshot " + png + " --frames 3"),
              0);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(engine::Screenshot::ReadPng(png, rgba, w, h));
    ASSERT_GT(w, 0);
    // Four bytes a pixel, row by row: in a picture 640 wide, (320, 5) starts at byte (5 x 640 +
    // 320) x 4 = 14080.
    auto pixel = [&](int x, int y) { return &rgba[(static_cast<std::size_t>(y) * w + x) * 4]; };
    // Sky at the top is blue-ish and brighter than the asphalt at the bottom.
    const std::uint8_t* sky = pixel(w / 2, 5);
    const std::uint8_t* ground = pixel(w / 2, h - 5);
    // Compares blue with red, then overall brightness, rather than exact colours, so changes of
    // shade do not break the test.
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_GT(sky[0] + sky[1] + sky[2], ground[0] + ground[1] + ground[2]);
    std::filesystem::remove(png);
}

TEST(Programs, BadArgumentsExitWithTwo) {
    // A value that is not a number, an unknown scene and an unknown option all give 2; asking for
    // help is not an error and gives 0.
    EXPECT_EQ(RunCommand(std::string(TORVA_SIM_BINARY) + " --seconds soon"), 2);
    EXPECT_EQ(RunCommand(std::string(TORVA_SIM_BINARY) + " --scene NoSuchScene --seconds 1"), 2);
    EXPECT_EQ(RunCommand(std::string(TORVA_SIM_BINARY) + " --bogus 1"), 2);
    EXPECT_EQ(RunCommand(std::string(TORVA_BINARY) + " --frames none"), 2);
    EXPECT_EQ(RunCommand(std::string(TORVA_SIM_BINARY) + " --help"), 0);
}

TEST(Programs, WithoutADisplayTorvaSaysSoAndPointsAtTheSimulator) {
    const std::string out = Temp("nodisplay.txt");
    // Calls std::system directly because RunCommand throws away the output, which is read below.
    const int code = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(TORVA_BINARY) +
                                  " > " + out + " 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(code), 3);
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512] = {};
    // Reads the first line alone, so the hint has to stand there and not further down.
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_NE(std::string(line).find("torva-sim"), std::string::npos) << line;
    std::filesystem::remove(out);
}

TEST(Programs, AMeshColliderMadeFromARenderMeshHoldsABoxUp) {
    namespace fs = std::filesystem;
    const fs::path dir = Temp("meshcollider");
    fs::create_directories(dir / "scenes");
    {
        std::FILE* f = std::fopen((dir / "scenes/M.json").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The crate starts with its centre at 3 and comes to rest at 0.5, a fall of 2.5. At 9.81
        // m/s2 that takes about 0.7 s, leaving more than a second of the run to settle.
        std::fputs(R"({"type": "Scene", "objects": [
          {"name": "Ground", "components": [{"type": "MeshCollider", "sharedMesh": {"asset": "meshes/Ground"}}]},
          {"name": "Crate", "transform": {"position": {"x": 0, "y": 3, "z": 0}},
           "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 10}]}]})",
                   f);
        std::fclose(f);
    }
    const std::string out = Temp("meshcollider.txt");
    // The temporary folder supplies the scene M; the ground mesh has to come from one of the other
    // two roots.
    const std::string roots = dir.string() + ":" + TORVA_SOURCE_ASSETS + ":" + TORVA_GENERATED_ASSETS;
    ASSERT_EQ(std::system(("TORVA_ASSETS_PATH=" + roots + " " + TORVA_SIM_BINARY + " --scene M --seconds 2 > " + out +
                           " 2>&1").c_str()),
              0);
    std::FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[1024];
    std::string all;
    while (std::fgets(line, sizeof line, f)) all += line;
    std::fclose(f);
    // Resting on the ground's surface, half its height up; no error on the way.
    EXPECT_NE(all.find("Crate (0.00, 0.50, 0.00)"), std::string::npos) << all;
    // The leading space matters: "10 errors" contains "0 errors" but not " 0 errors".
    EXPECT_NE(all.find(" 0 errors"), std::string::npos) << all;
    fs::remove_all(dir);
    fs::remove(out);
}
