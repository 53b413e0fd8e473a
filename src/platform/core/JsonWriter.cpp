/*
 * Builds a JSON tree from a walk over a record's fields. Slot finds or creates the place for the
 * next value in the innermost open container, and the Field overloads fill it. BeginObject and
 * BeginArray put a new container there and push it on the frame stack, which the matching End call
 * pops, so the calls must pair up. Slot also remembers the name or index it used, from which
 * AddError builds the path of a value that had to be replaced.
 */
#include "platform/core/JsonWriter.h"

#include "platform/core/Log.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    // Compared as unsigned: where char is signed, 0xC2 would read as -62 and fail the range tests.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        // E0 80 80 would spell U+0000 in three bytes; requiring a second byte of at least A0 rules
        // out such overlong forms, as 90 does after F0.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F; // no UTF-16 surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        // Stray continuation bytes (80 to BF), the overlong leads C0 and C1, and F5 and above
        // cannot start a sequence.
        return 0;
    }
    // Must come before the reads below; a sequence cut short by the end of the text counts as
    // invalid.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return n;
}

// Replaces every byte that does not start a valid sequence by U+FFFD.
void SanitizeUtf8(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const std::size_t n = Utf8SequenceLength(in, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Steps one byte, not a whole sequence, so valid text after a broken start survives:
            // E2 82 41 gives two U+FFFD and then "A".
            ++i;
        } else {
            out.append(in, i, n);
            i += n;
        }
    }
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Shortest decimal text that reads back as `value`; whole numbers become JSON
// integers so they print without a trailing ".0". Negative zero stays a float,
// an integer would lose its sign.
template <class T>
Json ShortestNumber(T value) {
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, value);
    const std::string_view text(buf, static_cast<std::size_t>(written.ptr - buf));
    // 1.0f prints as "1" and becomes an integer. 1e20 prints with an exponent and stays a float,
    // as does a run of digits too large for int64, which from_chars rejects.
    if (text.find_first_of(".e") == std::string_view::npos && text != "-0") {
        std::int64_t i = 0;
        const auto parsed = std::from_chars(buf, written.ptr, i);
        if (parsed.ec == std::errc() && parsed.ptr == written.ptr) return Json(i);
    }
    // Parsing the text keeps it short: 0.1f goes through "0.1" to the double 0.1, while widening
    // the float directly would give 0.10000000149.
    double d = 0.0;
    std::from_chars(buf, written.ptr, d);
    return Json(d);
}

} // namespace

JsonWriter::JsonWriter() : own_(Json::object()) { frames_.push_back({&own_, nullptr, 0}); }

JsonWriter::JsonWriter(Json& target, std::string path) : path_(std::move(path)) {
    // Members already in an object target are kept; any other value is discarded.
    if (!target.is_object()) target = Json::object();
    frames_.push_back({&target, nullptr, 0});
}

Json JsonWriter::TakeResult() {
    Json result = std::move(*frames_.front().node);
    *frames_.front().node = Json::object();
    // Frames of containers still open belong to the tree just moved out, so only the root frame is
    // kept.
    frames_.resize(1);
    return result;
}

Json JsonWriter::Number(float value) { return ShortestNumber(value); }
Json JsonWriter::Number(double value) { return ShortestNumber(value); }

// The name is stored as a pointer, here and in the frames, so it must stay valid while the
// container it opens is being written.
Json& JsonWriter::Slot(const char* name) {
    Json& node = *frames_.back().node;
    lastName_ = name;
    if (node.is_array()) {
        // Read before the push, so it is the new element's own index. The null pushed below is a
        // placeholder for the caller to overwrite.
        lastIndex_ = node.size();
        lastName_ = nullptr;
        node.push_back(nullptr);
        return node.back();
    }
    return node[name != nullptr ? name : ""];
}

std::string JsonWriter::CurrentPath() const {
    std::string p = path_;
    auto append = [&p](const char* name, std::size_t index) {
        if (name != nullptr) {
            if (!p.empty()) p += '.';
            p += name;
        } else {
            p += '[';
            p += std::to_string(index);
            p += ']';
        }
    };
    // Frame 0 is the root, already covered by path_. With path_ "car", frames for "wheels" and its
    // element 1, and last name "radius", the result is "car.wheels[1].radius".
    for (std::size_t i = 1; i < frames_.size(); ++i) append(frames_[i].name, frames_[i].index);
    append(lastName_, lastIndex_);
    return p;
}

void JsonWriter::AddError(std::string_view what) {
    std::string text = "field '";
    text += CurrentPath();
    text += "': ";
    text += what;
    Log::Error(text);
    errors_.push_back(std::move(text));
}

void JsonWriter::Field(const char* name, bool& value) { Slot(name) = value; }
void JsonWriter::Field(const char* name, int& value) { Slot(name) = value; }

template <class T>
void JsonWriter::WriteFloat(const char* name, T value) {
    Json& slot = Slot(name);
    if (std::isfinite(value)) {
        slot = ShortestNumber(value);
        return;
    }
    // The slot already exists and a new one holds null, so it must be given a number for the field
    // to read back as one.
    slot = 0;
    AddError(std::isnan(value) ? "NaN is not valid JSON, written as 0" : "infinity is not valid JSON, written as 0");
}

void JsonWriter::Field(const char* name, float& value) { WriteFloat(name, value); }
void JsonWriter::Field(const char* name, double& value) { WriteFloat(name, value); }

void JsonWriter::Field(const char* name, std::string& value) {
    Json& slot = Slot(name);
    // By default nlohmann's dump throws on invalid UTF-8, so such text is replaced here, before it
    // enters the tree.
    if (IsValidUtf8(value)) {
        slot = value;
        return;
    }
    std::string clean;
    SanitizeUtf8(value, clean);
    slot = std::move(clean);
    AddError("text is not valid UTF-8, bad bytes written as U+FFFD");
}

bool JsonWriter::BeginObject(const char* name) {
    Json& slot = Slot(name);
    slot = Json::object();
    // Members are only ever added to the innermost open container, so the
    // addresses of the outer ones stay valid until it is closed.
    frames_.push_back({&slot, lastName_, lastIndex_});
    return true;
}

void JsonWriter::EndObject() {
    // The root frame is never popped, since Slot and Result use the stack without checking that it
    // is non-empty.
    if (frames_.size() > 1) frames_.pop_back();
}

bool JsonWriter::BeginArray(const char* name, std::size_t& size) {
    Json& slot = Slot(name);
    // Starting empty makes element indices count from 0; `size` only reserves room, and the
    // elements themselves come from Slot.
    slot = Json::array();
    slot.get_ref<Json::array_t&>().reserve(size);
    frames_.push_back({&slot, lastName_, lastIndex_});
    return true;
}

void JsonWriter::EndArray() {
    if (frames_.size() > 1) frames_.pop_back();
}

} // namespace engine
