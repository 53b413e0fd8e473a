/*
 * Builds the plot picture as one SVG string and writes it to a file. SimPlot::Svg scans the
 * recorded samples once for their extremes, turns these into axis ranges ending on whole ticks,
 * and hands the ranges to a Picture. Picture maps time and values to coordinates and appends
 * markup to its public svg string, which Svg also writes to directly. SVG paints in document
 * order, so the order of the calls is the stacking order: background, panel frames, then the data
 * lines on top. The samples must be in time order, because the last one sets the length of the
 * time axis and Line groups neighbours by pixel column.
 */
#include "SimPlot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Layout, in SVG user units (pixels).
constexpr double kWidth = 960.0;
constexpr double kLeft = 80.0;  // room for the value labels
constexpr double kRight = 24.0;
constexpr double kTop = 48.0;   // room for the title
constexpr double kPanelHeight = 170.0;
constexpr double kGap = 40.0;   // between panels, room for each panel's name
// Heights add up in Svg: 48 + 3 * 170 + 2 * 40 + 56 = 694 units, with the panels starting at 48,
// 258 and 468.
constexpr double kBottom = 56.0; // the time axis and its name
constexpr int kPanels = 3;

// Numbers in the picture are written the same in every locale.
std::string Num(double v, int decimals) {
    char buf[64];
    // A NaN or an infinity would be written as a word, which is no valid coordinate, so it becomes
    // 0.
    if (!std::isfinite(v)) v = 0.0;
    // The limit is half of the last decimal: with one decimal, -0.04 is below 0.05 and gives
    // "0.0", not "-0.0".
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0; // no "-0"
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// Counts the decimals needed to write a step exactly, by scaling with powers of ten until the
// result is whole. A step of 0.25 gives 2.5 at one decimal and 25 at two, so the answer is 2; a
// step of 50 needs none. The tolerance absorbs binary rounding, and six decimals is the cap.
int DecimalsFor(double step) {
    int d = 0;
    while (d < 6 && std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6) ++d;
    return d;
}

// Makes text fit for element content and double-quoted attributes. It works character by character
// into a new string, so the "&" of an entity it has just added is not escaped again: "A<B" becomes
// "A&lt;B".
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

struct Range {
    double lo, hi, step;
};

// Widens [lo, hi] to whole ticks of a nice step.
Range NiceRange(double lo, double hi, int ticks) {
    // An empty or reversed range gets a width of 1, so X and Y do not divide by zero.
    if (!(hi > lo)) hi = lo + 1.0;
    const double step = SimPlot::NiceStep(hi - lo, ticks);
    // The small offsets keep a bound that sits on a tick, give or take rounding error, from
    // gaining an extra interval. With -12 to 130 and 5 ticks, the step is 50 and the result is -50
    // to 150.
    return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step};
}

struct Panel {
    const char* name;
    double top;
    Range y;
};

using Ticks = std::vector<std::pair<double, std::string>>;

// Ticks at every step of a nice range, labelled with as many decimals as the step needs.
Ticks Every(const Range& r) {
    Ticks ticks;
    const int decimals = DecimalsFor(r.step);
    // Rounded, since the division can land just beside the whole number. A range of 0 to 150 with
    // step 50 gives n = 3 and so four ticks, both ends included.
    const int n = static_cast<int>(std::lround((r.hi - r.lo) / r.step));
    // Each tick is computed from its index rather than by repeated adding, so errors do not build
    // up along the axis.
    for (int i = 0; i <= n; ++i) ticks.emplace_back(r.lo + i * r.step, Num(r.lo + i * r.step, decimals));
    return ticks;
}

class Picture {
public:
    explicit Picture(const Range& t) : t_(t) {}

    // The range's start lands on 80 and its end on 936, which leaves 856 units of plot width.
    double X(double t) const { return kLeft + (t - t_.lo) / (t_.hi - t_.lo) * (kWidth - kLeft - kRight); }
    // Flipped, because y grows downwards in SVG: the highest value sits at the panel's top. In a
    // panel at 48 with a range of 0 to 150, the value 75 lands on 48 + 0.5 * 170 = 133.
    static double Y(const Panel& p, double v) { return p.top + (p.y.hi - v) / (p.y.hi - p.y.lo) * kPanelHeight; }

    // The panel's name, frame, grid and value ticks; time ticks along its foot.
    void Frame(const Panel& p, const Ticks& values) {
        const double x0 = kLeft, x1 = kWidth - kRight, y0 = p.top, y1 = p.top + kPanelHeight;
        svg += "<g class=\"panel\">\n";
        svg += "<text class=\"name\" x=\"" + Num(x0, 1) + "\" y=\"" + Num(y0 - 10.0, 1) + "\">" + p.name + "</text>\n";
        for (const auto& [v, label] : values) {
            const double y = Y(p, v);
            Segment("grid", x0, y, x1, y);
            Segment("tick", x0 - 5.0, y, x0, y);
            svg += "<text class=\"value\" x=\"" + Num(x0 - 8.0, 1) + "\" y=\"" + Num(y + 4.0, 1) + "\">" + label +
                   "</text>\n";
        }
        for (const auto& tick : Every(t_)) {
            const double x = X(tick.first);
            Segment("grid", x, y0, x, y1);
            Segment("tick", x, y1, x, y1 + 5.0);
        }
        // The frame follows the grid so that its darker stroke covers the grid lines along the
        // edges.
        svg += "<rect class=\"frame\" x=\"" + Num(x0, 1) + "\" y=\"" + Num(y0, 1) + "\" width=\"" + Num(x1 - x0, 1) +
               "\" height=\"" + Num(kPanelHeight, 1) + "\"/>\n";
        svg += "</g>\n";
    }

    // Time labels and the axis name under the lowest panel.
    void TimeAxis(const Panel& lowest) {
        const double y1 = lowest.top + kPanelHeight;
        for (const auto& [t, label] : Every(t_))
            svg += "<text class=\"time\" x=\"" + Num(X(t), 1) + "\" y=\"" + Num(y1 + 20.0, 1) + "\">" + label +
                   "</text>\n";
        svg += "<text class=\"axis\" x=\"" + Num((kLeft + kWidth - kRight) / 2.0, 1) + "\" y=\"" +
               Num(y1 + 44.0, 1) + "\">time (s)</text>\n";
    }

    // One line through the samples, thinned to the pixel columns: each column
    // keeps its first, lowest, highest and last value, so peaks survive long
    // runs. `steps` draws a staircase for values that jump (the gear).
    void Line(const Panel& p, const char* cssClass, const std::vector<SimPlot::Sample>& samples,
              double (*value)(const SimPlot::Sample&), bool steps) {
        // One column is one SVG unit wide. Ten minutes at 60 frames per second are 36000 samples,
        // about 42 to a column, of which at most four are kept.
        auto columnOf = [&](const SimPlot::Sample& s) { return static_cast<long>(std::floor(X(s.t) - kLeft)); };
        std::vector<std::pair<double, double>> pts;
        std::size_t i = 0;
        while (i < samples.size()) {
            const long column = columnOf(samples[i]);
            std::size_t j = i, lo = i, hi = i;
            // The first pass compares a sample with its own column, so j ends beyond i and the
            // outer loop moves on.
            for (; j < samples.size() && columnOf(samples[j]) == column; ++j) {
                if (value(samples[j]) < value(samples[lo])) lo = j;
                if (value(samples[j]) > value(samples[hi])) hi = j;
            }
            // These indices are in ascending order, which keeps the line running forward in time
            // and puts duplicates side by side for the check below.
            const std::size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
            for (std::size_t n = 0; n < 4; ++n) {
                if (n > 0 && keep[n] == keep[n - 1]) continue;
                const double x = X(samples[keep[n]].t), y = Y(p, value(samples[keep[n]]));
                // The extra point holds the old value up to the new time. A change at x = 110
                // after a point at x = 100 gives (100, old), (110, old), (110, new).
                if (steps && !pts.empty() && pts.back().second != y) pts.emplace_back(x, pts.back().second);
                pts.emplace_back(x, y);
            }
            i = j;
        }
        if (pts.empty()) return;
        svg += std::string("<polyline class=\"") + cssClass + "\" points=\"";
        for (std::size_t k = 0; k < pts.size(); ++k) {
            if (k) svg += ' ';
            svg += Num(pts[k].first, 2) + "," + Num(pts[k].second, 2);
        }
        svg += "\"/>\n";
    }

    std::string svg;

private:
    void Segment(const char* cssClass, double x1, double y1, double x2, double y2) {
        svg += std::string("<line class=\"") + cssClass + "\" x1=\"" + Num(x1, 1) + "\" y1=\"" + Num(y1, 1) +
               "\" x2=\"" + Num(x2, 1) + "\" y2=\"" + Num(y2, 1) + "\"/>\n";
    }

    Range t_;
};

// The accessors passed to Line. A non-finite reading is drawn as 0, which the speed and rpm ranges
// both contain, and which keeps the comparisons in Line meaningful.
double Speed(const SimPlot::Sample& s) { return std::isfinite(s.speed) ? s.speed : 0.0; }
double Rpm(const SimPlot::Sample& s) { return std::isfinite(s.rpm) ? s.rpm : 0.0; }
double Gear(const SimPlot::Sample& s) { return s.gear; }

} // namespace

double SimPlot::NiceStep(double range, int count) {
    // Also catches NaN, which fails the comparison; the logarithm below needs a positive, finite
    // number.
    if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
    const double raw = range / std::max(count, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    // Rounds up, so the step is not smaller than asked for. For a range of 130 and a count of 5,
    // raw is 26, magnitude 10 and f 2.6, which gives 5 * 10 = 50.
    const double nice = f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0;
    return nice * magnitude;
}

// Must run before Add, which drops samples once the capacity is used up and has none to begin
// with. It also discards earlier samples.
void SimPlot::Reserve(std::size_t samples) {
    samples_.clear();
    samples_.reserve(samples);
}

std::string SimPlot::Svg(const std::string& title) const {
    // The starting values stand for an empty recording too: it still yields three labelled panels,
    // only without lines.
    double tEnd = samples_.empty() ? 1.0 : samples_.back().t;
    double speedLo = 0.0, speedHi = 10.0, rpmHi = std::max(1000.0, static_cast<double>(rpmLimit_));
    int gearLo = 0, gearHi = 1;
    for (const Sample& s : samples_) {
        if (std::isfinite(s.speed)) {
            speedLo = std::min(speedLo, static_cast<double>(s.speed));
            speedHi = std::max(speedHi, static_cast<double>(s.speed));
        }
        if (std::isfinite(s.rpm)) rpmHi = std::max(rpmHi, static_cast<double>(s.rpm));
        gearLo = std::min(gearLo, s.gear);
        gearHi = std::max(gearHi, s.gear);
    }
    // The lower bound on the end keeps a run of zero length drawable. A run of 12.5 s gets a step
    // of 2 and an axis up to 14.
    const Range t = NiceRange(0.0, std::max(tEnd, 1e-3), 10);
    const Panel speed{"speed (km/h)", kTop, NiceRange(speedLo, speedHi, 5)};
    const Panel rpm{"engine speed (rpm)", kTop + kPanelHeight + kGap, NiceRange(0.0, rpmHi, 5)};
    // Half a gear of margin at both ends keeps the line off the frame. Gears 0 to 1 span -0.5 to
    // 1.5, and their ticks are made separately below because Every would place them on the halves.
    const Panel gear{"gear", kTop + 2.0 * (kPanelHeight + kGap),
                     Range{static_cast<double>(gearLo) - 0.5, static_cast<double>(gearHi) + 0.5, 1.0}};
    const double height = kTop + kPanels * kPanelHeight + (kPanels - 1) * kGap + kBottom;

    Picture pic(t);
    std::string& svg = pic.svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth, 0) + "\" height=\"" + Num(height, 0) +
           "\" viewBox=\"0 0 " + Num(kWidth, 0) + " " + Num(height, 0) + "\" font-family=\"sans-serif\">\n";
    svg += "<style>\n"
           ".frame{fill:none;stroke:#333;stroke-width:1}\n"
           ".grid{stroke:#ddd;stroke-width:1}\n"
           ".tick{stroke:#333;stroke-width:1}\n"
           ".value{font-size:12px;text-anchor:end;fill:#333}\n"
           ".time{font-size:12px;text-anchor:middle;fill:#333}\n"
           ".axis{font-size:13px;text-anchor:middle;fill:#111}\n"
           ".name{font-size:13px;font-weight:bold;fill:#111}\n"
           ".title{font-size:15px;font-weight:bold;fill:#111}\n"
           ".speed{fill:none;stroke:#1f77b4;stroke-width:1.5}\n"
           ".rpm{fill:none;stroke:#d62728;stroke-width:1.5}\n"
           ".gear{fill:none;stroke:#2ca02c;stroke-width:1.5}\n"
           "</style>\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Num(kWidth, 0) + "\" height=\"" + Num(height, 0) + "\" fill=\"#fff\"/>\n";
    svg += "<text class=\"title\" x=\"" + Num(kLeft, 1) + "\" y=\"24\">" + Escape(title) + "</text>\n";

    pic.Frame(speed, Every(speed.y));
    pic.Frame(rpm, Every(rpm.y));
    // Whole gears only, reverse and neutral by letter.
    Ticks gears;
    for (int g = gearLo; g <= gearHi; ++g) gears.emplace_back(g, g < 0 ? "R" : g == 0 ? "N" : std::to_string(g));
    pic.Frame(gear, gears);
    pic.TimeAxis(gear);

    pic.Line(speed, "speed", samples_, Speed, false);
    pic.Line(rpm, "rpm", samples_, Rpm, false);
    pic.Line(gear, "gear", samples_, Gear, true);
    svg += "</svg>\n";
    return svg;
}

bool SimPlot::Write(const std::string& path, const std::string& title, std::string& error) const {
    const std::string svg = Svg(title);
    // Binary mode writes the bytes as they are, without newline translation.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the plot file " + path;
        return false;
    }
    const bool ok = std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
    // Closing comes first in the condition so that the file is closed after a short write as well.
    // Buffered data may only reach the disk here, so a failed close counts as a failed write.
    if (std::fclose(f) != 0 || !ok) {
        error = "writing the plot file " + path + " failed";
        return false;
    }
    return true;
}
