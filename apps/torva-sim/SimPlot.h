#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Speed, engine speed and gear over time, drawn as three stacked panels of
// one SVG picture with a shared time axis, so a tuner can look at a run
// rather than read it. Samples go into storage sized up front, so recording
// allocates nothing.
class SimPlot {
public:
    struct Sample {
        float t = 0.0f;     // s
        float speed = 0.0f; // km/h, negative backwards
        float rpm = 0.0f;   // engine speed
        int gear = 0;       // -1 reverse, 0 neutral (also while shifting), 1 the first gear, ...
    };

    // Room for `samples` samples; more are dropped.
    void Reserve(std::size_t samples);
    void Add(const Sample& s) {
        if (samples_.size() < samples_.capacity()) samples_.push_back(s);
    }
    const std::vector<Sample>& samples() const { return samples_; }
    // The highest engine speed worth showing (the engine's limit), rev/min.
    void SetRpmLimit(float rpm) { rpmLimit_ = rpm; }

    // The picture; `title` heads it.
    std::string Svg(const std::string& title) const;
    // Writes the picture to `path`; false with a message when it cannot.
    bool Write(const std::string& path, const std::string& title, std::string& error) const;

    // Tick spacing of about `count` intervals over `range`: 1, 2 or 5 times a power of ten.
    static double NiceStep(double range, int count);

private:
    std::vector<Sample> samples_;
    float rpmLimit_ = 0.0f;
};
