/*
 * Walks a parsed JSON tree and copies its values into variables, collecting type and range
 * mistakes as text instead of stopping. frames_ is the stack of open objects and arrays, each with
 * a cursor. Field and the Begin calls go through Next, which finds the value and notes its name or
 * index, from which CurrentPath builds the path in an error. A missing field is no error, and a
 * missing or refused value leaves the variable as it was, so defaults survive. Only a Begin that
 * returned true pushed a frame and needs its End.
 */
#include "platform/core/JsonReader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

const char* KindOf(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    }
    return "something else";
}

// Smallest magnitude that rounds to infinity as a float: FLT_MAX plus half an ulp.
constexpr double kFloatOverflow = 340282356779733661637539395458142568448.0;

// A JSON number holds a double, and double-to-float rounding after
// text-to-double rounding is off by one ulp for a handful of floats
// (7.038531e-26 is one). Going back through the double's shortest decimal, which
// is the text the number was written as, rounds once, so every float written by
// JsonWriter reads back bit for bit.
bool ToFloat(double d, float& out) {
    // The negated comparison turns away NaN as well as values too large for a float.
    if (!(std::fabs(d) < kFloatOverflow)) return false;
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, d);
    float f = 0.0f;
    const auto parsed = std::from_chars(buf, written.ptr, f);
    if (parsed.ec == std::errc()) {
        out = f;
    } else {
        out = static_cast<float>(d); // below the smallest subnormal: rounds to a signed zero
    }
    return true;
}

} // namespace

JsonReader::JsonReader(const Json& node, std::string path) : path_(std::move(path)) {
    // Only the node's address is kept, so the JSON must outlive the reader. When the root is not
    // an object, one error is recorded here and named fields are then simply not found.
    frames_.push_back({&node, nullptr, 0, 0});
    if (!node.is_object()) {
        errors_.push_back((path_.empty() ? std::string("top level") : "'" + path_ + "'") +
                          ": expected an object, got " + KindOf(node));
    }
}

const Json* JsonReader::Next(const char* name) {
    Frame& f = frames_.back();
    lastName_ = name;
    if (f.node->is_array()) {
        lastIndex_ = f.cursor;
        if (name != nullptr || f.cursor >= f.node->size()) {
            // The cursor moves on a miss too, so each call uses up one position and lastIndex_
            // names the position that was asked for.
            ++f.cursor;
            return nullptr;
        }
        return &(*f.node)[f.cursor++];
    }
    if (!f.node->is_object() || name == nullptr) return nullptr;
    // ordered_json keeps its members in a vector in insertion order, which is why a plain index
    // can serve as the cursor.
    const auto& members = f.node->get_ref<const Json::object_t&>();
    // Records are usually read in the order they were written: try the member
    // after the last match before searching.
    if (f.cursor < members.size()) {
        const auto it = members.begin() + static_cast<std::ptrdiff_t>(f.cursor);
        if (it->first == name) {
            ++f.cursor;
            return &it->second;
        }
    }
    const auto it = members.find(name);
    if (it == members.end()) return nullptr;
    // Reading c, a, b from members a, b, c: c is searched for and leaves the cursor at 3, a is
    // searched for and sets it to 1, and b then matches without a search.
    f.cursor = static_cast<std::size_t>(it - members.begin()) + 1;
    return &it->second;
}

std::string JsonReader::CurrentPath() const {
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
    // Starts at 1 because path_ already stands for the root frame. With path_ "car", an open array
    // "wheels", its element 2 and a read of "radius", the result is "car.wheels[2].radius".
    for (std::size_t i = 1; i < frames_.size(); ++i) append(frames_[i].name, frames_[i].index);
    append(lastName_, lastIndex_);
    return p;
}

void JsonReader::AddError(std::string_view what) {
    std::string text = "field '";
    text += CurrentPath();
    text += "': ";
    text += what;
    errors_.push_back(std::move(text));
}

void JsonReader::TypeError(const char* expected, const Json& got) {
    AddError(std::string("expected ") + expected + ", got " + KindOf(got));
}

void JsonReader::Field(const char* name, bool& value) {
    const Json* m = Next(name);
    if (m == nullptr) return;
    if (!m->is_boolean()) return TypeError("a boolean", *m);
    value = m->get<bool>();
}

void JsonReader::Field(const char* name, int& value) {
    const Json* m = Next(name);
    if (m == nullptr) return;
    // Tested first because is_number_integer is true for unsigned values as well, and one above
    // the signed 64-bit range would wrap in the branch below.
    if (m->is_number_unsigned()) {
        const std::uint64_t u = m->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return AddError(m->dump() + " is out of range for an integer");
        value = static_cast<int>(u);
    } else if (m->is_number_integer()) {
        const std::int64_t i = m->get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return AddError(m->dump() + " is out of range for an integer");
        value = static_cast<int>(i);
    } else if (m->is_number_float()) {
        // Other writers put integers down as 3.0; a fraction is a wrong type.
        const double d = m->get<double>();
        // 3.0 equals its truncation and passes, 3.5 does not; infinity would pass here but fails
        // the range test that follows.
        if (d != std::trunc(d)) return AddError("expected an integer, got " + m->dump());
        if (d < INT_MIN || d > INT_MAX) return AddError(m->dump() + " is out of range for an integer");
        value = static_cast<int>(d);
    } else {
        TypeError("an integer", *m);
    }
}

bool JsonReader::NumberToFloat(const Json& number, float& out) {
    if (number.is_number_unsigned()) { // integers: one rounding, exact below 2^24
        out = static_cast<float>(number.get<std::uint64_t>());
        return true;
    }
    if (number.is_number_integer()) {
        out = static_cast<float>(number.get<std::int64_t>());
        return true;
    }
    // False means either not a number or too large for a float; out is written only on success.
    return number.is_number_float() && ToFloat(number.get<double>(), out);
}

void JsonReader::Field(const char* name, float& value) {
    const Json* m = Next(name);
    if (m == nullptr) return;
    if (!m->is_number()) return TypeError("a number", *m);
    // The kind was checked above, so a failure here can only be one of range.
    if (!NumberToFloat(*m, value)) AddError(m->dump() + " is out of range for a float");
}

void JsonReader::Field(const char* name, double& value) {
    const Json* m = Next(name);
    if (m == nullptr) return;
    if (!m->is_number()) return TypeError("a number", *m);
    // Integers are accepted too and converted; beyond 2^53 they may be rounded.
    value = m->get<double>();
}

void JsonReader::Field(const char* name, std::string& value) {
    const Json* m = Next(name);
    if (m == nullptr) return;
    if (!m->is_string()) return TypeError("a string", *m);
    value = m->get_ref<const std::string&>();
}

bool JsonReader::BeginObject(const char* name) {
    const Json* m = Next(name);
    if (m == nullptr) return false;
    if (!m->is_object()) {
        TypeError("an object", *m);
        return false;
    }
    // The frame keeps the name pointer, not a copy, so the text must stay alive until the matching
    // EndObject.
    frames_.push_back({m, name, lastIndex_, 0});
    return true;
}

void JsonReader::EndObject() {
    // The root frame is never popped, so Next can rely on frames_.back() even after an End too
    // many.
    if (frames_.size() > 1) frames_.pop_back();
}

bool JsonReader::BeginArray(const char* name, std::size_t& size) {
    const Json* m = Next(name);
    if (m == nullptr) return false;
    if (!m->is_array()) {
        TypeError("an array", *m);
        return false;
    }
    // Set only on success; after a false return the caller's size is unchanged and must not be
    // taken as a count.
    size = m->size();
    frames_.push_back({m, name, lastIndex_, 0});
    return true;
}

void JsonReader::EndArray() {
    if (frames_.size() > 1) frames_.pop_back();
}

} // namespace engine
