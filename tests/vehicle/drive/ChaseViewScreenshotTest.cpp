// torva as a player starts it, on a real X server (xvfb-run) with GL: the
// Blank scene opens on the sedan in the chase view.
#include "platform/render/Screenshot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool HaveXvfb() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }

// The sedan's paint: strongly coloured and not the sky's blue. The asphalt is
// grey and the sky blue, so only the car (and far-off patches of grass) count.
bool Paint(const std::uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    return hi - lo > 80 && b < hi;
}

} // namespace

TEST(ChaseView, TorvaOpensTheBlankSceneOnTheSedanInTheMiddleOfThePicture) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string png =
        (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_chase.png")).string();
    // No --scene: Blank is where torva starts.
    const std::string command = "ALSOFT_DRIVERS=null xvfb-run -a -s \"-screen 0 1280x720x24\" " +
                                std::string(TORVA_BINARY) + " --screenshot " + png + " --frames 30 > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(engine::Screenshot::ReadPng(png, rgba, w, h));
    std::filesystem::remove(png);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    // The painted pixels of the picture's central half and their extent.
    int count = 0, left = w, right = -1, top = h, bottom = -1;
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) {
            if (!Paint(&rgba[(static_cast<std::size_t>(y) * w + x) * 4])) continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // A car seen from behind at chase distance fills a good part of the middle...
    EXPECT_GT(count, w * h / 40) << "painted pixels in the middle: " << count;
    // ...centred left to right (the chase view sits right behind it)...
    const int centreX = (left + right) / 2;
    EXPECT_NEAR(centreX, w / 2, w / 20);
    // ...and the middle of the picture is the car itself.
    EXPECT_TRUE(Paint(&rgba[(static_cast<std::size_t>(h / 2) * w + w / 2) * 4]));
    // Sky above, road below: the car is framed, not filling the picture.
    EXPECT_FALSE(Paint(&rgba[(static_cast<std::size_t>(5) * w + w / 2) * 4]));
    EXPECT_FALSE(Paint(&rgba[(static_cast<std::size_t>(h - 5) * w + w / 2) * 4]));
}
