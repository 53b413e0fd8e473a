// The sedan as authored in data, driven on a floor and heard by a listener
// riding along: its sound component takes the settings' sound set by itself.
#include "AudioFixture.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Template.h"

#include <algorithm>

namespace {

class SedanSound : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        Floor();
        auto* sedan = engine::Assets::Load<engine::Template>("templates/Sedan");
        ASSERT_NE(sedan, nullptr);
        root = sedan->Instantiate();
        ASSERT_NE(root, nullptr);
        controller = root->GetComponent<TORVA_CarController>();
        sound = root->GetComponentInChildren<TORVA_Audio>(true);
        ASSERT_TRUE(controller && sound);
        // Driven through the root's pedals, whatever the input stage does.
        if (engine::Transform* input = root->transform().Find("Input")) engine::Destroy(&input->sceneObject());
        // Ears a few metres behind the car, riding along.
        Child(root, "Ears", {0.0f, 1.5f, -6.0f})->AddComponent<engine::AudioListener>();
    }

    engine::SceneObject* root = nullptr;
    TORVA_CarController* controller = nullptr;
    TORVA_Audio* sound = nullptr;
};

} // namespace

TEST_F(SedanSound, TheSedanIsHeardIdlingPullingAwayShiftingAndCoasting) {
    ASSERT_EQ(sound->engineSounds.size(), 4u);
    for (const TORVA_Audio::EngineSound& layer : sound->engineSounds) ASSERT_TRUE(layer.audioClipOn && layer.audioClipOff);
    ASSERT_FALSE(sound->gearboxSound.audioClips.empty());

    Frame(100); // settle and idle
    ASSERT_NE(sound->engineSounds[3].audioSourceOn.Get(), nullptr);
    const float idlePitch = sound->engineSounds[3].audioSourceOn->Pitch();
    EXPECT_GT(Rms(Hear(0.2f)), 0.005f) << "idling is heard";

    int shifts = 0;
    engine::Ref<engine::AudioSource> lastShift; // live: a new sound may reuse a gone one's memory
    float topPitch = idlePitch;
    for (int i = 0; i < 400; ++i) { // eight seconds flat out
        controller->throttleInput_P = 1.0f;
        Frame();
        Listen(kStep);
        if (engine::AudioSource* s = sound->gearboxSound.audioSource.Get(); s && !(lastShift == s)) {
            lastShift.Reset(s);
            ++shifts;
        }
        topPitch = std::max(topPitch, sound->engineSounds[0].audioSourceOn->Pitch());
    }
    EXPECT_GT(controller->currentGear, 0) << "the gearbox shifted up";
    EXPECT_GE(shifts, controller->currentGear) << "a shift sound per gear change";
    EXPECT_GT(topPitch, idlePitch + 0.3f) << "the engine sounds higher as it revs";
    const std::vector<float> flatOut = Hear(0.2f);

    controller->throttleInput_P = 0.0f;
    Frame(30);
    const TORVA_Audio::EngineSound& low = sound->engineSounds[0];
    EXPECT_LE(low.audioSourceOn->Volume(), 0.01f) << "throttle closed: the on-throttle loops fall silent";
    EXPECT_GT(Rms(Hear(0.2f)), 0.005f) << "the off-throttle loops and the wind carry on";
    EXPECT_GT(Rms(flatOut), 0.005f);
}
