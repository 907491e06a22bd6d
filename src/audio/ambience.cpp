#include "audio/ambience.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/core/noise.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace {

using engine::AudioClip;
using engine::AudioSynth;

constexpr int kRate = AudioSynth::kDefaultSampleRate;
constexpr double kTau = 6.283185307179586;

std::size_t Frames(double seconds) { return std::size_t(seconds * kRate); }

// A sine by rotation (no sin() per sample): exact enough over a loop that a
// whole number of its cycles ends where it began.
class Sine {
public:
    explicit Sine(double hz) : dc_(std::cos(kTau * hz / kRate)), ds_(std::sin(kTau * hz / kRate)) {}
    float Next() {
        const float v = float(s_);
        const double c = c_ * dc_ - s_ * ds_;
        s_ = s_ * dc_ + c_ * ds_;
        c_ = c;
        return v;
    }

private:
    double c_ = 1, s_ = 0, dc_, ds_;
};

// A one-pole low-pass at `hz`.
class LowPass {
public:
    explicit LowPass(float hz) : a_(1.0f - std::exp(-float(kTau) * hz / kRate)) {}
    float operator()(float x) { return y_ += a_ * (x - y_); }

private:
    float a_, y_ = 0;
};

// `length` frames of noise that loop without a seam: made `fade` frames
// longer, and the extra tail crossfaded (equal power: the two halves do not
// correlate) over the start, so that the last frame runs on into the first.
template <class Make> std::vector<float> LoopedNoise(std::size_t length, std::size_t fade, Make make) {
    std::vector<float> raw(length + fade);
    for (float& s : raw) s = make();
    for (std::size_t i = 0; i < fade; ++i) {
        const double w = kTau * 0.25 * double(i) / double(fade);
        raw[i] = raw[i] * float(std::sin(w)) + raw[length + i] * float(std::cos(w));
    }
    raw.resize(length);
    return raw;
}

// Scales `samples` to the peak `peak`.
std::vector<float>& Normalised(std::vector<float>& samples, float peak) {
    float most = 0;
    for (float s : samples) most = std::max(most, std::fabs(s));
    if (most > 0)
        for (float& s : samples) s *= peak / most;
    return samples;
}

// Adds a decaying sine into `out` from `start` s: it glides from `from` to
// `to` Hz over `seconds`, falls off at `decay` per second (e^-decay·t) and
// starts after a 1 ms rise (no click). Ticks, drips and thumps are these.
void Blip(std::vector<float>& out, double start, float from, float to, float seconds, float decay, float amplitude) {
    const std::size_t first = Frames(start), count = Frames(seconds);
    double phase = 0;
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float hz = from * std::pow(to / from, t / seconds);
        phase += double(hz) / kRate;
        const float rise = std::min(1.0f, t / 0.001f), fall = std::exp(-decay * t);
        const float end = std::min(1.0f, (seconds - t) / 0.005f);  // the last 5 ms to silence
        out[first + i] += amplitude * rise * fall * end * float(std::sin(kTau * phase));
    }
}

std::shared_ptr<AudioClip> Clip(const char* name, std::vector<float> samples) {
    return AudioClip::Create(name, std::move(samples), 1, kRate);
}

// The Lobby: mains hum (50 Hz) with its strong 100 Hz, a tube's buzz
// (a softly clipped 100 Hz: its odd harmonics) and a slow beating (100.5 Hz
// against 100 Hz, one swell every 2 s). Every partial makes a whole number of
// cycles in the 4 s loop.
std::shared_ptr<AudioClip> Hum() {
    const std::size_t n = Frames(4.0);
    std::vector<float> s(n);
    Sine mains(50), hum(100), beat(100.5), third(150), fourth(200);
    for (float& v : s) {
        const float h = hum.Next();
        v = 0.12f * mains.Next() + 0.3f * h + 0.14f * beat.Next() + 0.05f * third.Next() + 0.04f * fourth.Next() +
            0.05f * std::tanh(5.0f * h);
    }
    return Clip(Ambience::kHum, Normalised(s, 0.5f));
}

// The Habitable Zone: air through distant ducts: a low rumble of noise and a
// breathier band above it that swells once a loop, over a faint fan drone.
std::shared_ptr<AudioClip> Ventilation() {
    const double seconds = 6.0;
    auto white = engine::WhiteNoise::FromSeed(41);
    LowPass low1(220), low2(220), band(1400), under(400);
    std::vector<float> rumble = LoopedNoise(Frames(seconds), Frames(0.75), [&] { return low2(low1(white.Next())); });
    auto air = engine::WhiteNoise::FromSeed(42);
    std::vector<float> breath = LoopedNoise(Frames(seconds), Frames(0.75), [&] {
        const float x = air.Next();
        return band(x) - under(x);
    });
    Sine fan(24), blade(72), swell(1.0 / seconds);
    std::vector<float> s(rumble.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 5.0f * rumble[i] + 1.6f * breath[i] * (1.0f + 0.35f * swell.Next()) + 0.03f * fan.Next() +
               0.012f * blade.Next();
    return Clip(Ambience::kVentilation, Normalised(s, 0.5f));
}

// Pipe Dreams: a deep rumble of noise, a motor's drone (37.5 Hz and its
// harmonics), a piston's thump every second and a metal clank every two:
// all periodic in the 4 s loop.
std::shared_ptr<AudioClip> Machinery() {
    const double seconds = 4.0;
    auto white = engine::WhiteNoise::FromSeed(43);
    LowPass low1(110), low2(110);
    std::vector<float> s = LoopedNoise(Frames(seconds), Frames(0.5), [&] { return 7.0f * low2(low1(white.Next())); });
    Sine motor(37.5), second(75), third(112.5), wobble(0.5);
    for (float& v : s)
        v += (0.16f * motor.Next() + 0.08f * second.Next() + 0.05f * third.Next()) * (1.0f + 0.2f * wobble.Next());
    for (int k = 0; k < 4; ++k) Blip(s, 0.1 + k, 48, 30, 0.45f, 9, 0.35f);
    for (int k = 0; k < 2; ++k) {
        Blip(s, 1.55 + 2 * k, 410, 405, 0.35f, 12, 0.05f);
        Blip(s, 1.55 + 2 * k, 1130, 1120, 0.25f, 16, 0.03f);
    }
    return Clip(Ambience::kMachinery, Normalised(s, 0.55f));
}

// A wall clock heard for a few seconds: tick and tock a second apart, a
// short click on a high ring, rising and falling as if a door swung.
std::shared_ptr<AudioClip> Clock() {
    std::vector<float> s(Frames(4.2));
    const float gains[] = {0.5f, 0.85f, 1.0f, 0.85f, 0.5f};
    auto click = engine::WhiteNoise::FromSeed(44);
    for (int k = 0; k < 5; ++k) {
        const std::size_t at = Frames(k * 1.0);
        for (std::size_t i = 0; i < Frames(0.003); ++i) s[at + i] += 0.35f * gains[k] * click.Next();
        Blip(s, k * 1.0, k % 2 ? 2100.0f : 2600.0f, k % 2 ? 2080.0f : 2580.0f, 0.05f, 90, 0.4f * gains[k]);
        Blip(s, k * 1.0, 900, 900, 0.03f, 120, 0.2f * gains[k]);
    }
    return Clip(Ambience::kTick, Normalised(s, 0.6f));
}

// Wood or a floor joist under strain: an uneven train of friction pulses,
// `rate` Hz gliding to `to` Hz, each ringing a resonance at `ring` Hz.
std::shared_ptr<AudioClip> Creak(const char* name, float seconds, float rate, float to, float ring,
                                 std::uint32_t seed) {
    std::vector<float> s(Frames(seconds));
    auto jitter = engine::WhiteNoise::FromSeed(seed);
    const float r = std::exp(-float(kTau) * 60.0f / kRate);  // the ring's damping
    const float c = 2 * r * float(std::cos(kTau * ring / kRate));
    float y1 = 0, y2 = 0, next = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / kRate, u = t / seconds;
        float x = 0;
        if (t >= next) {
            x = 1;
            const float hz = rate * std::pow(to / rate, u);
            next = t + (1.0f + 0.3f * jitter.Next()) / hz;
        }
        const float y = x + c * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        const float swell = std::sin(float(kTau) * 0.5f * u);  // in and out
        s[i] = y * swell * swell;
    }
    return Clip(name, Normalised(s, 0.55f));
}

// A drop into a puddle: a sine flicked upwards in pitch, and its faint echo.
std::shared_ptr<AudioClip> Drip(const char* name, float from, float to, float amplitude) {
    std::vector<float> s(Frames(0.35));
    Blip(s, 0, from, to, 0.07f, 45, amplitude);
    Blip(s, 0.16, from * 1.1f, to * 1.1f, 0.05f, 60, amplitude * 0.25f);
    return Clip(name, std::move(s));
}

// A valve letting off steam: bright noise that swells and fades.
std::shared_ptr<AudioClip> Hiss(const char* name, float seconds, float lowPass, std::uint32_t seed) {
    engine::NoiseSettings n;
    n.seconds = seconds;
    n.amplitude = 0.45f;
    n.lowPass = lowPass;
    n.envelope = {seconds * 0.12f, seconds * 0.15f, 0.7f, seconds * 0.4f};
    n.seed = seed;
    return AudioSynth::Noise(name, n);
}

// Each bed: its loop, and its sparse sounds.
// The loops' gains put each bed at about the same loudness (an RMS near
// 0.017 of full scale), well under the creature's calls from 20 m; the hum,
// a denser clip, gets the least.
struct BedTable {
    std::string_view name;
    const char* loop;
    float loopVolume;
    std::vector<Ambience::Sparse> sparse;
};

const std::array<BedTable, 3>& Beds() {
    static const std::array<BedTable, 3> beds = {
        BedTable{"Hum", Ambience::kHum, 0.07f, {}},
        BedTable{"Ventilation",
                 Ambience::kVentilation,
                 0.17f,
                 {{{Ambience::kTick, nullptr}, 12, 28, 0.5f, 2.2f}, {Ambience::kCreaks, 6, 16, 0.5f, -0.3f}}},
        BedTable{"Machinery",
                 Ambience::kMachinery,
                 0.12f,
                 {{Ambience::kDrips, 1.5f, 5, 0.45f, 0.1f}, {Ambience::kHisses, 8, 20, 0.3f, 2.5f}}},
    };
    return beds;
}

constexpr int kEmitters = 3;  // one-shots that may overlap, each from its own place

}  // namespace

void Ambience::AddSounds(engine::AudioSystem& audio) {
    audio.AddClip(Hum());
    audio.AddClip(Ventilation());
    audio.AddClip(Machinery());
    audio.AddClip(Clock());
    audio.AddClip(Creak(kCreaks[0], 0.9f, 28, 45, 420, 45));
    audio.AddClip(Creak(kCreaks[1], 0.6f, 50, 80, 780, 46));
    audio.AddClip(Drip(kDrips[0], 700, 1900, 0.55f));
    audio.AddClip(Drip(kDrips[1], 1100, 2600, 0.4f));
    audio.AddClip(Hiss(kHisses[0], 1.4f, 7000, 47));
    audio.AddClip(Hiss(kHisses[1], 2.6f, 4500, 48));
}

Ambience* Ambience::Install(engine::SceneObject& o, std::string_view bed, std::vector<engine::Vector3> spots,
                            float ceiling) {
    const auto& beds = Beds();
    const auto found = std::find_if(beds.begin(), beds.end(), [&](const BedTable& b) { return b.name == bed; });
    if (found == beds.end()) return nullptr;
    engine::AudioSystem& audio = engine::AudioSystem::Of(engine::Engine::Get());
    engine::AudioMixerGroup* effects = audio.FindGroup("Effects");
    auto& ambience = o.AddComponent<Ambience>();
    ambience.bed_ = found->name;
    ambience.sparse_ = found->sparse;
    ambience.spots_ = std::move(spots);
    ambience.ceiling_ = ceiling;
    ambience.loopVolume = found->loopVolume;

    auto& loop = o.CreateChild("Ambience Loop").AddComponent<engine::AudioSource>();
    loop.clip = audio.FindClip(found->loop);
    loop.loop = true;
    loop.volume = ambience.loopVolume;
    loop.outputAudioMixerGroup = effects;
    ambience.loop_ = &loop;
    if (ambience.sparse_.empty()) return &ambience;
    for (int i = 0; i < kEmitters; ++i) {
        auto& source = o.CreateChild("Ambience Emitter").AddComponent<engine::AudioSource>();
        source.playOnAwake = false;
        source.spatialBlend = 1;
        source.rolloffMode = engine::AudioRolloffMode::Linear;
        source.minDistance = 2;
        source.maxDistance = 20;
        source.outputAudioMixerGroup = effects;
        ambience.emitters_.emplace_back(&source);
    }
    return &ambience;
}

engine::AudioSource* Ambience::Loop() const { return loop_.Get(); }

void Ambience::OnStart() {
    if (engine::AudioSource* loop = loop_.Get()) loop->volume = loopVolume;
    const engine::AudioSystem& audio = engine::AudioSystem::Of(engine::Engine::Get());
    running_.clear();
    for (const Sparse& s : sparse_) {
        Running r{s, {}, 0};
        for (std::size_t i = 0; i < s.clips.size(); ++i)
            if (s.clips[i]) r.clips[i] = audio.FindClip(s.clips[i]);
        // The first comes sooner: the bed is heard as the level opens.
        r.wait = engine::SharedRandom().Range(s.least, s.most) * 0.5f;
        running_.push_back(r);
    }
}

void Ambience::OnUpdate() {
    const float dt = engine::Time().deltaTime;
    for (Running& r : running_) {
        r.wait -= dt;
        if (r.wait > 0) continue;
        Sound(r);
        r.wait = engine::SharedRandom().Range(r.what.least, r.what.most);
    }
}

void Ambience::Sound(Running& r) {
    if (spots_.empty() || emitters_.empty()) return;
    engine::AudioSource* source = emitters_[nextEmitter_].Get();
    nextEmitter_ = (nextEmitter_ + 1) % emitters_.size();
    const int variants = r.clips[1] ? 2 : 1;
    const std::shared_ptr<AudioClip>& clip = r.clips[std::size_t(engine::SharedRandom().Range(0, variants))];
    if (!source || !clip) return;
    const engine::AudioListener* listener = engine::AudioSystem::Of(engine::Engine::Get()).ActiveListener();
    const engine::Vector3 ears = listener ? listener->GetTransform().Position() : spots_.front();
    const float height = r.what.height >= 0 ? r.what.height : ceiling_ + r.what.height;
    source->GetTransform().SetPosition(spots_[PickSpot(ears)] + engine::Vector3(0, height, 0));
    source->pitch = engine::SharedRandom().Range(0.88f, 1.12f);
    source->PlayOneShot(clip, r.what.volume);
}

std::size_t Ambience::PickSpot(const engine::Vector3& listener) const {
    auto inRing = [&](const engine::Vector3& p) {
        const float dx = p.x - listener.x, dz = p.z - listener.z, d2 = dx * dx + dz * dz;
        return d2 >= closest * closest && d2 <= farthest * farthest;
    };
    const std::size_t count = std::size_t(std::count_if(spots_.begin(), spots_.end(), inRing));
    if (count == 0) return std::size_t(engine::SharedRandom().Range(0, int(spots_.size())));
    std::size_t k = std::size_t(engine::SharedRandom().Range(0, int(count)));
    for (std::size_t i = 0; i < spots_.size(); ++i)
        if (inRing(spots_[i]) && k-- == 0) return i;
    return 0;
}
