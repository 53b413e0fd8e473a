// Clips from files and memory, and WAV output.
#include "AudioTestUtil.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEmitter.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/WavWriter.h"
#include "platform/audio/openal/OpenALAudioDevice.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace engine;
using namespace audiotest;

namespace {

// Checks audio clips on their way in and out of memory: WAV files are written, loaded back and
// compared, bad files and layouts must be refused, and a device must drop its copy of a clip that
// has died. The file tests share a fixture that gives a test its own temp folder and clears the
// log tail, so the exact error counts that follow a failed call start from zero. The tests on
// in-memory clips need no folder and switch the log's echo themselves.
class ClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so two tests of this fixture do not write
        // over each other's files, even when they run side by side in separate processes.
        dir = std::filesystem::temp_directory_path() /
              ("torva_audio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // Several tests provoke errors on purpose, so the echo is off while they run. Clearing the
        // tail also restarts the error count, which the tests compare with exact numbers.
        Log::SetEcho(false);
        Log::ClearTail();
    }
    void TearDown() override {
        Log::SetEcho(true);
        std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& file) const { return (dir / file).string(); }
    std::filesystem::path dir;
};

TEST_F(ClipFiles, WavRoundTripKeepsSamplesInBothFormats) {
    std::vector<float> s(1000);
    for (int i = 0; i < 1000; ++i) s[i] = 0.8f * std::sin(i * 0.05f);
    struct Case { const char* name; AudioSampleFormat format; float tolerance; };
    // One 16-bit step is 1/32768, about 0.00003, so 1/16000 leaves room for about two steps of
    // rounding. Floats are stored as they are and must come back exactly, hence a tolerance of 0.
    for (Case c : {Case{"pcm16", AudioSampleFormat::Int16, 1.0f / 16000.0f},
                   Case{"float", AudioSampleFormat::Float32, 0.0f}}) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string(c.name) + ".wav");
        ASSERT_TRUE(WavWriter::WriteFile(path, s.data(), 1000, 1, 22050, c.format));
        auto clip = AudioClip::Load(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), c.name);
        EXPECT_EQ(clip->Frames(), 1000);
        EXPECT_EQ(clip->SampleRate(), 22050);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->Format(), c.format);
        EXPECT_NEAR(clip->Length(), 1000.0f / 22050.0f, 1e-6f);
        for (int i : {0, 1, 333, 999}) EXPECT_NEAR(clip->Sample(i), s[i], c.tolerance) << i;
    }
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

// Full scale is 1. If 1.5 wrapped, 1.5 x 32767 = 49150 would turn into -16386 in 16 bits, which
// reads back as about -0.5 and fails the first check.
TEST_F(ClipFiles, SixteenBitOutputClipsInsteadOfWrapping) {
    const float loud[4] = {1.5f, -1.5f, 0.25f, 0.0f};
    const std::string path = Path("loud.wav");
    ASSERT_TRUE(WavWriter::WriteFile(path, loud, 4, 1, 44100, AudioSampleFormat::Int16));
    auto clip = AudioClip::Load(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->Sample(0), 0.99f);
    EXPECT_LT(clip->Sample(1), -0.99f);
}

TEST_F(ClipFiles, BadFilesGiveOneErrorNamingTheFileAndNoClip) {
    {
        // The block ends the stream's life, which flushes and closes the file before Load reads
        // it.
        std::ofstream junk(Path("junk.wav"), std::ios::binary);
        junk << "RIFF not really a wave file at all";
    }
    std::ofstream(Path("empty.ogg")).close();
    const float none = 0.0f;
    // Writing zero frames succeeds, but loading the result must not: a file without samples gives
    // no clip, while FromSamples accepts an empty list.
    ASSERT_TRUE(WavWriter::WriteFile(Path("silent.wav"), &none, 0, 1, 44100, AudioSampleFormat::Int16));
    for (const char* file : {"missing.wav", "junk.wav", "empty.ogg", "silent.wav"}) {
        SCOPED_TRACE(file);
        // Cleared for each file, so the count of 1 and the name found belong to this file alone.
        Log::ClearTail();
        EXPECT_EQ(AudioClip::Load(Path(file)), nullptr);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains(file));
    }
}

TEST_F(ClipFiles, ASourceGivenAMissingClipStaysSilent) {
    AudioServiceSettings s;
    s.backend = AudioBackend::Loopback;
    AudioService service(s);
    AudioEmitter e(&service);
    auto missing = AudioClip::Load(Path("nope.wav"));
    // The failed load left a null clip, which SetClip must accept without an error line of its
    // own; the one counted below comes from Load.
    e.SetClip(missing.get());
    EXPECT_EQ(Log::ErrorCount(), 1u);
    e.SetLoop(true);
    e.Play();
    EXPECT_FALSE(e.IsPlaying());
    service.Update(0.1f);
    EXPECT_FALSE(e.IsPlaying());
    EXPECT_EQ(Rms(service.Render(4096)), 0.0f);
    EXPECT_EQ(Log::ErrorCount(), 1u) << "playing it adds no more lines";
}

TEST_F(ClipFiles, WritingIntoAMissingFolderFailsSoft) {
    const float x = 0.0f;
    EXPECT_FALSE(WavWriter::WriteFile(Path("no/such/folder/x.wav"), &x, 1, 1, 44100, AudioSampleFormat::Int16));
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("x.wav"));
}

TEST(AudioClipMemory, InvalidLayoutsAreRefused) {
    Log::SetEcho(false);
    Log::ClearTail();
    // Twelve samples divide evenly by six, so it is the channel count itself that is refused here.
    // The next call fails on its rate of 10 Hz, and the third because 11 samples do not fill whole
    // two-channel frames.
    EXPECT_EQ(AudioClip::FromSamples("six", std::vector<float>(12), 6, 44100), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("slow", std::vector<float>(12), 1, 10), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("odd", std::vector<float>(11), 2, 44100), nullptr);
    EXPECT_EQ(Log::ErrorCount(), 3u);
    EXPECT_TRUE(Log::TailContains("\"odd\""));
    Log::SetEcho(true);
    auto empty = AudioClip::FromSamples("empty", {}, 1, 44100);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(empty->Length(), 0.0f);
    EXPECT_EQ(empty->Sample(0), 0.0f);
}

TEST(AudioClipMemory, TheDeviceFreesADeadClipsCopy) {
    OpenALAudioDevice::Options o;
    o.loopback = true;
    o.voiceCount = 4;
    auto device = OpenALAudioDevice::Open(o);
    ASSERT_NE(device, nullptr);
    auto clip = AudioClip::FromSamples("short", std::vector<float>(4410, 0.1f), 1, Rate);
    device->SetVoiceClip(0, clip.get());
    device->SetVoiceClip(1, clip.get());
    EXPECT_EQ(device->BufferCount(), 1) << "one copy per clip, however many voices";
    // Both voices let go of the clip before it dies, yet the copy stays until then; the clip's end
    // is what brings the count to 0.
    device->SetVoiceClip(0, nullptr);
    device->SetVoiceClip(1, nullptr);
    clip.reset();
    EXPECT_EQ(device->BufferCount(), 0);
}

} // namespace
