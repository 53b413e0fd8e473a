/*
 * Plays the service's voices through OpenAL, either on an output device or on a loopback device
 * whose mix the caller pulls with Render. Open builds the device, context and a fixed set of
 * sources, and callers then address a voice by its index in that set. Clips are uploaded the first
 * time a voice needs them and shared by clip id; ids of destroyed clips are queued and their
 * buffers freed later, from calls such as BeginBatch and SetVoiceClip. Methods that touch OpenAL
 * make this device's context current first, since OpenAL calls act on whichever context is
 * current.
 */
#include "platform/audio/openal/OpenALAudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioClipRegistry.h"
#include "platform/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {

// Holds all OpenAL state, so the header needs none of its types. The destructor also serves an
// Open that gave up half way, which is why it tests the context and the device separately.
struct OpenALAudioDevice::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int sampleRate = 44100;

    // One OpenAL source with its own filter object. A filter of 0 means the voice cannot be
    // filtered, a clipId of 0 means no clip is attached, and gains of 1 mean nothing is cut.
    struct Voice {
        ALuint source = 0;
        ALuint filter = 0;
        std::uint64_t clipId = 0;
        float gainHF = 1.0f, gainLF = 1.0f;
    };
    std::vector<Voice> voices;
    // Keyed by clip id, one buffer for all voices playing that clip. A value of 0 records an
    // upload that failed.
    std::unordered_map<std::uint64_t, ALuint> buffers;

    // Clips die on any thread; their buffers are freed here, on ours.
    std::mutex releasedMutex;
    std::vector<std::uint64_t> released;

    // Optional features found by Open. An entry point stays null when its extension is absent, so
    // test it, or the flag that covers it, before calling.
    bool efx = false;
    bool sourceDistanceModel = false;
    bool spatializeExt = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;

    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }
    // Voice indexes outside the pool are ignored by the setters, and the getters answer them with
    // a stopped state or a zero offset.
    bool Valid(int v) const { return v >= 0 && v < static_cast<int>(voices.size()); }

    // Only queues the id under the lock and makes no OpenAL call, as it may be running on another
    // thread.
    static void OnClipReleased(void* self, std::uint64_t id) {
        auto* impl = static_cast<Impl*>(self);
        std::lock_guard<std::mutex> lock(impl->releasedMutex);
        impl->released.push_back(id);
    }

    void FreeReleasedBuffers() {
        std::vector<std::uint64_t> ids;
        {
            std::lock_guard<std::mutex> lock(releasedMutex);
            if (released.empty()) return;
            // Takes the whole queue at once, so threads releasing clips do not wait on the OpenAL
            // calls below.
            ids.swap(released);
        }
        for (std::uint64_t id : ids) {
            auto it = buffers.find(id);
            // A clip that was never played on this device has no buffer here.
            if (it == buffers.end()) continue;
            // A live clip is still referenced by whoever set it, so no voice should hold a dead one;
            // detach defensively anyway, since deleting an attached buffer fails silently in OpenAL.
            for (Voice& v : voices)
                if (v.clipId == id) {
                    alSourceStop(v.source);
                    alSourcei(v.source, AL_BUFFER, 0);
                    v.clipId = 0;
                }
            // The name may be 0 after a failed upload; OpenAL ignores the deletion of 0.
            alDeleteBuffers(1, &it->second);
            buffers.erase(it);
        }
    }

    // Returns the clip's buffer, uploading the samples on first use. 0 means the upload failed,
    // and attaching 0 leaves the source without a buffer.
    ALuint BufferFor(const AudioClip& clip) {
        auto it = buffers.find(clip.Id());
        if (it != buffers.end()) return it->second;
        ALenum format;
        const void* data;
        ALsizei bytes;
        if (clip.Format() == AudioSampleFormat::Int16) {
            format = clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
            data = clip.Int16Samples().data();
            bytes = static_cast<ALsizei>(clip.Int16Samples().size() * sizeof(std::int16_t));
        } else {
            format = clip.Channels() == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
            data = clip.FloatSamples().data();
            bytes = static_cast<ALsizei>(clip.FloatSamples().size() * sizeof(float));
        }
        // Drops any error left by earlier calls, so the check below judges this upload alone.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, format, data, bytes, clip.SampleRate());
        if (alGetError() != AL_NO_ERROR) {
            Log::Error("Audio clip \"" + clip.name() + "\" could not be uploaded to the audio device");
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
        // Failures are stored as well: later requests get 0 at once instead of retrying and
        // logging the same error again.
        buffers.emplace(clip.Id(), buffer);
        return buffer;
    }

    // A source has room for one direct filter, so the two cuts must be merged into one. A gainHF
    // of 0.5 with gainLF 1 gives a low-pass, the reverse a high-pass, and both below 1 a
    // band-pass.
    void ApplyFilter(Voice& v) {
        if (!efx || v.filter == 0) return;
        const bool hf = v.gainHF < 1.0f, lf = v.gainLF < 1.0f;
        if (!hf && !lf) {
            alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            return;
        }
        if (hf && lf) {
            // The type comes first, because a filter accepts only the parameters of its current
            // type.
            filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
            filterf(v.filter, AL_BANDPASS_GAIN, 1.0f);
            filterf(v.filter, AL_BANDPASS_GAINHF, v.gainHF);
            filterf(v.filter, AL_BANDPASS_GAINLF, v.gainLF);
        } else if (hf) {
            filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            filterf(v.filter, AL_LOWPASS_GAIN, 1.0f);
            filterf(v.filter, AL_LOWPASS_GAINHF, v.gainHF);
        } else {
            filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
            filterf(v.filter, AL_HIGHPASS_GAIN, 1.0f);
            filterf(v.filter, AL_HIGHPASS_GAINLF, v.gainLF);
        }
        // A source copies the filter's settings when it is attached, so re-attach after each change.
        alSourcei(v.source, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
    }

    ~Impl() {
        // Goes first, as a clip released during the teardown would otherwise call into a
        // half-destroyed object.
        AudioClipRegistry::RemoveListener(this);
        if (context) {
            MakeCurrent();
            for (Voice& v : voices) {
                // Sources are stopped, detached and deleted before any buffer, since OpenAL
                // refuses to delete a buffer still attached to a source.
                alSourceStop(v.source);
                alSourcei(v.source, AL_BUFFER, 0);
                alDeleteSources(1, &v.source);
                if (v.filter && deleteFilters) deleteFilters(1, &v.filter);
            }
            for (auto& [id, buffer] : buffers) alDeleteBuffers(1, &buffer);
            // The context is released before it is destroyed, and the device closes last because
            // it cannot close while it still has a context.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

// Builds everything inside an Impl and hands it over only when complete. Any failure returns null
// with the reason in `whyNot`, if given, and the Impl's destructor releases whatever was opened so
// far.
std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::Open(const Options& options, std::string* whyNot) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<OpenALAudioDevice> {
        if (whyNot) *whyNot = why;
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    impl->loopback = options.loopback;
    // A request outside the range is moved to its nearest end: 4000 Hz becomes 8000.
    impl->sampleRate = std::clamp(options.sampleRate, 8000, 192000);

    std::vector<ALCint> attrs;
    if (options.loopback) {
        // Asked of the null device, because the loopback functions are needed before there is a
        // device to ask.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return fail("ALC_SOFT_loopback is missing");
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        impl->renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !formatSupported || !impl->renderSamples)
            return fail("the loopback entry points are missing");
        impl->device = openLoopback(nullptr);
        if (!impl->device) return fail("the loopback device did not open");
        if (!formatSupported(impl->device, impl->sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
            return fail("the loopback device cannot render stereo float at " + std::to_string(impl->sampleRate) +
                        " Hz");
        // A loopback context has no hardware to take a format from, so layout, sample type and
        // rate must all be given. They have to match what Render promises: interleaved stereo
        // float.
        attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                 ALC_FREQUENCY, impl->sampleRate, ALC_HRTF_SOFT, ALC_FALSE};
    } else {
        impl->device = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
        if (!impl->device)
            return fail(options.deviceName.empty() ? std::string("no default output device opened")
                                                   : "output device \"" + options.deviceName + "\" did not open");
        attrs = {ALC_FREQUENCY, impl->sampleRate};
    }
    // Zero voices is allowed, though the context is still asked for at least one mono source; 5000
    // is cut to 4096.
    const int wanted = std::clamp(options.voiceCount, 0, 4096);
    attrs.insert(attrs.end(), {ALC_MONO_SOURCES, std::max(wanted, 1), ALC_STEREO_SOURCES, 1});
    if (alcIsExtensionPresent(impl->device, "ALC_SOFT_output_limiter"))
        attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, options.outputLimiter ? ALC_TRUE : ALC_FALSE});
    // The zero ends the attribute list.
    attrs.push_back(0);

    impl->context = alcCreateContext(impl->device, attrs.data());
    if (!impl->context) return fail("no audio context could be created");
    impl->MakeCurrent();
    // Hardware may run at another rate than the one requested, so the real one is read back.
    // Loopback keeps the requested rate, which was checked above.
    if (!options.loopback) alcGetIntegerv(impl->device, ALC_FREQUENCY, 1, &impl->sampleRate);

    // These queries answer for the current context, so they must follow MakeCurrent.
    impl->sourceDistanceModel = alIsExtensionPresent("AL_EXT_source_distance_model");
    impl->spatializeExt = alIsExtensionPresent("AL_SOFT_source_spatialize");
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        impl->deferUpdates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        impl->processUpdates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    if (alcIsExtensionPresent(impl->device, "ALC_EXT_EFX")) {
        impl->genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        impl->deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        impl->filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        impl->filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        // All four entry points or none: with one missing, HasFilters is false and SetVoiceFilter
        // does nothing.
        impl->efx = impl->genFilters && impl->deleteFilters && impl->filteri && impl->filterf;
    }

    // Doppler is computed per source by the service (OpenAL has no per-source doppler level).
    alDopplerFactor(0.0f);
    // The model for every source when it cannot be chosen per source; linear rolloff then has no
    // effect.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    if (impl->sourceDistanceModel) alEnable(AL_SOURCE_DISTANCE_MODEL);

    // Clears errors from the set-up above, which would otherwise look like a failure of the first
    // voice.
    alGetError();
    impl->voices.reserve(static_cast<std::size_t>(wanted));
    for (int i = 0; i < wanted; ++i) {
        Impl::Voice v;
        alGenSources(1, &v.source);
        // The device has run out of sources, so the pool keeps what it got: 200 of 256 still gives
        // a working device with a VoiceCount of 200.
        if (alGetError() != AL_NO_ERROR) break;
        if (impl->efx) {
            impl->genFilters(1, &v.filter);
            // A voice without a filter object still plays; ApplyFilter skips it.
            if (alGetError() != AL_NO_ERROR) v.filter = 0;
        }
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 1.0f);
        impl->voices.push_back(v);
    }
    if (static_cast<int>(impl->voices.size()) < wanted)
        Log::Warning("Audio device gave " + std::to_string(impl->voices.size()) + " of " + std::to_string(wanted) +
                     " voices");
    // Done last, when nothing can fail any more. The registered address stays valid because the
    // move below passes on ownership and not the object itself.
    AudioClipRegistry::AddListener(impl.get(), &Impl::OnClipReleased);
    return std::unique_ptr<OpenALAudioDevice>(new OpenALAudioDevice(std::move(impl)));
}

OpenALAudioDevice::OpenALAudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because destroying the unique_ptr needs the complete Impl.
OpenALAudioDevice::~OpenALAudioDevice() = default;

AudioBackend OpenALAudioDevice::Backend() const {
    return impl_->loopback ? AudioBackend::Loopback : AudioBackend::Device;
}
int OpenALAudioDevice::VoiceCount() const { return static_cast<int>(impl_->voices.size()); }
int OpenALAudioDevice::SampleRate() const { return impl_->sampleRate; }
bool OpenALAudioDevice::HasFilters() const { return impl_->efx; }

// Frees the buffers of released clips first, so they are not counted. Failed uploads are, as they
// keep an entry.
int OpenALAudioDevice::BufferCount() const {
    impl_->MakeCurrent();
    impl_->FreeReleasedBuffers();
    return static_cast<int>(impl_->buffers.size());
}

// Swaps the voice's clip and leaves the voice stopped; PlayVoice starts it. A null or empty clip
// just detaches the old one.
void OpenALAudioDevice::SetVoiceClip(int voice, const AudioClip* clip) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    impl_->FreeReleasedBuffers();
    Impl::Voice& v = impl_->voices[voice];
    // OpenAL rejects a new buffer on a source that is playing or paused.
    alSourceStop(v.source);
    ALuint buffer = 0;
    if (clip && !clip->IsEmpty()) buffer = impl_->BufferFor(*clip);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    // Stays 0 after a failed upload, so the id is recorded only while a buffer is really attached.
    v.clipId = buffer ? clip->Id() : 0;
}

void OpenALAudioDevice::SetVoiceLoop(int voice, bool loop) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    alSourcei(impl_->voices[voice].source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenALAudioDevice::SetVoiceGain(int voice, float gain) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    alSourcef(impl_->voices[voice].source, AL_GAIN, gain);
}

void OpenALAudioDevice::SetVoicePitch(int voice, float pitch) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    alSourcef(impl_->voices[voice].source, AL_PITCH, pitch);
}

void OpenALAudioDevice::SetVoiceSpatial(int voice, const VoiceSpatial& s) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    const ALuint src = impl_->voices[voice].source;
    // The engine is left-handed with +z forward; OpenAL is right-handed with -z forward.
    alSourcei(src, AL_SOURCE_RELATIVE, s.relative ? AL_TRUE : AL_FALSE);
    // Flipping z converts between the two systems: (1, 2, 3) becomes (1, 2, -3).
    alSource3f(src, AL_POSITION, s.position.x, s.position.y, -s.position.z);
    // Has no effect on pitch while the doppler factor set in Open is 0.
    alSource3f(src, AL_VELOCITY, s.velocity.x, s.velocity.y, -s.velocity.z);
    alSourcef(src, AL_REFERENCE_DISTANCE, s.referenceDistance);
    // Keeps the maximum from falling below the reference distance: 5 and 2 are sent as 5 and 5.
    alSourcef(src, AL_MAX_DISTANCE, std::max(s.maxDistance, s.referenceDistance));
    if (impl_->sourceDistanceModel)
        alSourcei(src, AL_DISTANCE_MODEL, s.linearRolloff ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
    // Stereo clips are positioned too when 3D; at the listener they keep their own channels.
    if (impl_->spatializeExt) alSourcei(src, AL_SOURCE_SPATIALIZE_SOFT, s.relative ? AL_AUTO_SOFT : AL_TRUE);
}

// Moves a voice without resending its other spatial settings; the z flip must match
// SetVoiceSpatial.
void OpenALAudioDevice::SetVoicePosition(int voice, const Vector3& p) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    alSource3f(impl_->voices[voice].source, AL_POSITION, p.x, p.y, -p.z);
}

void OpenALAudioDevice::SetVoiceFilter(int voice, float gainHF, float gainLF) {
    if (!impl_->Valid(voice) || !impl_->efx) return;
    Impl::Voice& v = impl_->voices[voice];
    gainHF = std::clamp(gainHF, 0.0f, 1.0f);
    gainLF = std::clamp(gainLF, 0.0f, 1.0f);
    // Compared after clamping, so repeating a setting costs no OpenAL calls. A new voice starts at
    // 1 and 1 with no filter attached, which already agrees with this early return.
    if (gainHF == v.gainHF && gainLF == v.gainLF) return;
    impl_->MakeCurrent();
    v.gainHF = gainHF;
    v.gainLF = gainLF;
    impl_->ApplyFilter(v);
}

// Starts the voice from the given offset even when it is already playing.
void OpenALAudioDevice::PlayVoice(int voice, float offsetSeconds, bool startPaused) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    const ALuint src = impl_->voices[voice].source;
    // Returns the source to its initial state, where a set offset is held until the play call
    // below.
    alSourceRewind(src);
    if (offsetSeconds > 0.0f) alSourcef(src, AL_SEC_OFFSET, offsetSeconds);
    alSourcePlay(src);
    // Pausing acts only on a playing source, hence play first. The voice ends up paused at its
    // offset, the state ResumeVoice looks for.
    if (startPaused) alSourcePause(src);
}

void OpenALAudioDevice::StopVoice(int voice) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    alSourceStop(impl_->voices[voice].source);
}

void OpenALAudioDevice::PauseVoice(int voice) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    ALint state = 0;
    alGetSourcei(impl_->voices[voice].source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(impl_->voices[voice].source);
}

// Only a paused voice is resumed: playing a stopped one would start its clip again from the
// beginning, and playing a running one would restart it.
void OpenALAudioDevice::ResumeVoice(int voice) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    ALint state = 0;
    alGetSourcei(impl_->voices[voice].source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(impl_->voices[voice].source);
}

// A voice that has not been played yet reports Stopped, just like one that has finished.
VoiceState OpenALAudioDevice::GetVoiceState(int voice) const {
    if (!impl_->Valid(voice)) return VoiceState::Stopped;
    impl_->MakeCurrent();
    ALint state = 0;
    alGetSourcei(impl_->voices[voice].source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return VoiceState::Playing;
    if (state == AL_PAUSED) return VoiceState::Paused;
    return VoiceState::Stopped;
}

float OpenALAudioDevice::VoiceOffset(int voice) const {
    if (!impl_->Valid(voice)) return 0.0f;
    impl_->MakeCurrent();
    ALfloat t = 0.0f;
    alGetSourcef(impl_->voices[voice].source, AL_SEC_OFFSET, &t);
    return t;
}

void OpenALAudioDevice::SetVoiceOffset(int voice, float seconds) {
    if (!impl_->Valid(voice)) return;
    impl_->MakeCurrent();
    // OpenAL rejects negative offsets, so they become the start of the clip.
    alSourcef(impl_->voices[voice].source, AL_SEC_OFFSET, std::max(seconds, 0.0f));
}

void OpenALAudioDevice::SetListener(const Vector3& p, const Vector3& f, const Vector3& u, const Vector3& vel) {
    impl_->MakeCurrent();
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    alListener3f(AL_VELOCITY, vel.x, vel.y, -vel.z);
    // Forward, then up, as OpenAL expects. An unrotated listener's forward (0, 0, 1) becomes (0,
    // 0, -1), and its up (0, 1, 0) is unchanged.
    const ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

// Holds back the changes that follow until EndBatch, so the mixer takes them up together. Pair the
// two calls, or the changes stay pending; without the extension each one simply applies at once.
void OpenALAudioDevice::BeginBatch() {
    impl_->MakeCurrent();
    impl_->FreeReleasedBuffers();
    if (impl_->deferUpdates) impl_->deferUpdates();
}

void OpenALAudioDevice::EndBatch() {
    impl_->MakeCurrent();
    if (impl_->processUpdates) impl_->processUpdates();
}

// A null buffer or a count of zero or less writes nothing and returns false.
bool OpenALAudioDevice::Render(float* out, int frames) {
    if (!out || frames <= 0) return false;
    if (!impl_->loopback) {
        // Two floats per frame: 100 frames clear 800 bytes.
        std::memset(out, 0, static_cast<std::size_t>(frames) * 2 * sizeof(float));
        return false;
    }
    impl_->MakeCurrent();
    // Playback on a loopback device advances only by the frames rendered here, so voices stand
    // still until the mix is pulled.
    impl_->renderSamples(impl_->device, out, frames);
    return true;
}

} // namespace engine
