/*
 * Checks that records which list their fields in a Describe method survive the trip to JSON text
 * and back. Small structs supply the fields, and one filled record carries awkward values that
 * several tests reuse. The tests cover exact round trips, the written text, and two levels of
 * failure: a bad field is reported by its path while the rest still loads, whereas unparsable text
 * or a top level that is not an object fails the whole read. Floats in the round trips are
 * compared by bit pattern, since a value that merely compares equal may still have changed.
 */
#include "platform/storage/JsonSerializer.h"

#include "platform/core/Log.h"
#include "../support/FloatBits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

using engine::AnimationCurve;
using engine::Color;
using engine::FieldVisitor;
using engine::JsonSerializer;
using engine::Keyframe;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Visit;

using testsupport::Bits;

// Drift is 7 although it stands third, so a round trip that mixed up an enumerator's position with
// its value would not give it back.
enum class Mode { Off, Sport, Drift = 7 };

// The defaults of label and tint are not blank, so a member that kept its default can be told from
// one that was zeroed or emptied.
struct Inner {
    int level = 0;
    std::string label = "inner";
    Color tint = Color::White();
    void Describe(FieldVisitor& v) {
        Visit(v, "level", level);
        Visit(v, "label", label);
        Visit(v, "tint", tint);
    }
};

// Gathers the field kinds under test in one record: scalars, an enum, math types, a curve, a
// nested record and vectors, including a vector of records.
struct Everything {
    bool flag = false;
    int count = 0;
    float ratio = 0.0f;
    double precise = 0.0;
    std::string name = "default";
    Mode mode = Mode::Off;
    Vector2 v2;
    Vector3 v3;
    Quaternion q = Quaternion::Identity();
    Color color = Color::Black();
    AnimationCurve curve;
    Inner inner;
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<bool> bools;
    std::vector<std::string> strings;
    std::vector<Vector3> points;
    std::vector<Inner> inners;

    // One description serves both directions: writing reads through these references and loading
    // stores through them. The names are the JSON keys and also the paths in error messages, so
    // renaming one changes the expected texts below.
    void Describe(FieldVisitor& v) {
        Visit(v, "flag", flag);
        Visit(v, "count", count);
        Visit(v, "ratio", ratio);
        Visit(v, "precise", precise);
        Visit(v, "name", name);
        Visit(v, "mode", mode);
        Visit(v, "v2", v2);
        Visit(v, "v3", v3);
        Visit(v, "q", q);
        Visit(v, "color", color);
        Visit(v, "curve", curve);
        Visit(v, "inner", inner);
        Visit(v, "floats", floats);
        Visit(v, "ints", ints);
        Visit(v, "bools", bools);
        Visit(v, "strings", strings);
        Visit(v, "points", points);
        Visit(v, "inners", inners);
    }
};

struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    void Describe(FieldVisitor& v) {
        Visit(v, "x", x);
        Visit(v, "y", y);
        Visit(v, "z", z);
    }
};

// A record around a single float, needed because the reader accepts only an object at the top
// level.
struct OneFloat {
    float value = 0.0f;
    void Describe(FieldVisitor& v) { Visit(v, "value", value); }
};

struct ManyFloats {
    std::vector<float> values;
    void Describe(FieldVisitor& v) { Visit(v, "values", values); }
};

// Compares bits because == treats -0.0 and 0.0 as equal and would hide a lost sign.
void ExpectSameBits(const Vector3& a, const Vector3& b) {
    EXPECT_EQ(Bits(a.x), Bits(b.x));
    EXPECT_EQ(Bits(a.y), Bits(b.y));
    EXPECT_EQ(Bits(a.z), Bits(b.z));
}
void ExpectSameBits(const Color& a, const Color& b) {
    EXPECT_EQ(Bits(a.r), Bits(b.r));
    EXPECT_EQ(Bits(a.g), Bits(b.g));
    EXPECT_EQ(Bits(a.b), Bits(b.b));
    EXPECT_EQ(Bits(a.a), Bits(b.a));
}
void ExpectSame(const Inner& a, const Inner& b) {
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.label, b.label);
    ExpectSameBits(a.tint, b.tint);
}

// Builds the record from values that are easy to damage in text form. It returns a fresh copy on
// each call, so tests can change theirs and compare it with a new one.
Everything FilledRecord() {
    Everything e;
    e.flag = true;
    // The smallest int, written as a subtraction because 2147483648 does not fit an int and so
    // cannot simply be negated as one.
    e.count = -2147483647 - 1;
    e.ratio = 0.1f;
    e.precise = 0.1;
    // Mixes characters that need escaping (quotes, a backslash, newline, tab and control byte 1)
    // with UTF-8 sequences of two, three and four bytes.
    e.name = "say \"hi\"\\ \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x97\n\ttab\x01";
    // The explicit length of 4 keeps the leading zero byte plus "nul"; without it the string would
    // end at that zero and nothing would be appended.
    e.name += std::string("\0nul", 4);
    e.mode = Mode::Drift;
    e.v2 = {1e-8f, -3.4e38f};
    // Negative zero, a value close to the float maximum, and the smallest normal float.
    e.v3 = {-0.0f, 3.4e38f, 1.17549435e-38f};
    e.q = Quaternion(0.1f, 0.2f, 0.3f, 0.9273618f);
    e.color = Color(1.0f, 0.5f, 0.25f, 1.5f);
    e.curve = AnimationCurve({{0.0f, 0.0f, 0.5f, 0.5f}, {2000.0f, 150.5f, 0.1f, -0.1f}, {7000.0f, 80.0f, -1e-3f, 0.0f}});
    e.inner = {3, "nested \"label\"", Color(0.2f, 0.4f, 0.6f, 0.8f)};
    // Includes the smallest denormal, a value that is sensitive to rounding through double, and
    // 16777216, which is 2 to the power 24, where floats stop representing every integer.
    e.floats = {0.1f, 1e-8f, 3.4e38f, -0.0f, std::numeric_limits<float>::denorm_min(), 7.038531e-26f, 16777216.0f};
    e.ints = {0, 1, -1, 2147483647, -2147483647 - 1};
    e.bools = {true, false, true};
    // Brackets, commas and quotes inside strings must not be taken for JSON structure, and the
    // empty string must stay an element of its own.
    e.strings = {"", "a,b", "[]{}", "\"", "\xE2\x82\xAC"};
    e.points = {{1, 2, 3}, {-0.5f, 0.25f, 1e10f}};
    e.inners = {{1, "one", Color::Red()}, {2, "two", Color::Clear()}};
    return e;
}

TEST(JsonSerializer, EveryFieldTypeRoundTripsExactly) {
    Everything in = FilledRecord();
    const std::string text = JsonSerializer::ToJson(in);
    std::string error;
    const std::optional<Everything> out = JsonSerializer::FromJson<Everything>(text, &error);
    ASSERT_TRUE(out.has_value()) << error;
    EXPECT_EQ(error, "");

    EXPECT_EQ(out->flag, in.flag);
    EXPECT_EQ(out->count, in.count);
    EXPECT_EQ(Bits(out->ratio), Bits(in.ratio));
    EXPECT_EQ(Bits(out->precise), Bits(in.precise));
    EXPECT_EQ(out->name, in.name);
    EXPECT_EQ(out->mode, Mode::Drift);
    EXPECT_EQ(Bits(out->v2.x), Bits(in.v2.x));
    EXPECT_EQ(Bits(out->v2.y), Bits(in.v2.y));
    ExpectSameBits(out->v3, in.v3);
    // Only x and w are compared directly; a misread y or z would show up in the text comparison at
    // the end.
    EXPECT_EQ(Bits(out->q.x), Bits(in.q.x));
    EXPECT_EQ(Bits(out->q.w), Bits(in.q.w));
    ExpectSameBits(out->color, in.color);
    // The length is asserted, not just expected, because the loop indexes both key lists and a
    // short result would be read past its end. The vector sizes below are asserted for the same
    // reason.
    ASSERT_EQ(out->curve.Length(), 3);
    for (int i = 0; i < 3; ++i) {
        const Keyframe& a = out->curve.Keys()[i];
        const Keyframe& b = in.curve.Keys()[i];
        EXPECT_EQ(Bits(a.time), Bits(b.time));
        EXPECT_EQ(Bits(a.value), Bits(b.value));
        EXPECT_EQ(Bits(a.inTangent), Bits(b.inTangent));
        EXPECT_EQ(Bits(a.outTangent), Bits(b.outTangent));
    }
    ExpectSame(out->inner, in.inner);
    ASSERT_EQ(out->floats.size(), in.floats.size());
    for (std::size_t i = 0; i < in.floats.size(); ++i) EXPECT_EQ(Bits(out->floats[i]), Bits(in.floats[i])) << i;
    EXPECT_EQ(out->ints, in.ints);
    EXPECT_EQ(out->bools, in.bools);
    EXPECT_EQ(out->strings, in.strings);
    ASSERT_EQ(out->points.size(), 2u);
    ExpectSameBits(out->points[0], in.points[0]);
    ExpectSameBits(out->points[1], in.points[1]);
    ASSERT_EQ(out->inners.size(), 2u);
    ExpectSame(out->inners[0], in.inners[0]);
    ExpectSame(out->inners[1], in.inners[1]);

    // Writing the read record gives the same text: nothing drifts on a re-save.
    EXPECT_EQ(JsonSerializer::ToJson(*out), text);
}

// Pins the exact text: no whitespace, members in the order Describe visits them, and whole floats
// without a fraction, so 1.0f becomes 1.
TEST(JsonSerializer, SmallRecordIsCompactInDeclarationOrder) {
    Point p{1.0f, 2.5f, -3.0f};
    EXPECT_EQ(JsonSerializer::ToJson(p), R"({"x":1,"y":2.5,"z":-3})");

    Inner inner{4, "a\"b", Color(1, 0, 0.5f, 1)};
    EXPECT_EQ(JsonSerializer::ToJson(inner), R"({"level":4,"label":"a\"b","tint":{"r":1,"g":0,"b":0.5,"a":1}})");
}

// Each text has just enough digits to identify its float: 0.1f is not spelled out as the double
// 0.10000000149, while a third needs eight digits. Negative zero keeps its ".0" where plain zero
// does not, since a reader that took -0 for an integer would lose the sign.
TEST(JsonSerializer, FloatsAreWrittenShort) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},        {1e-8f, "1e-08"},     {3.4e38f, "3.4e+38"}, {-0.0f, "-0.0"},
        {0.0f, "0"},          {100.0f, "100"},      {-2.75f, "-2.75"},    {0.3f, "0.3"},
        {1.0f / 3.0f, "0.33333334"}, {16777216.0f, "16777216"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OneFloat r{c.value};
        EXPECT_EQ(JsonSerializer::ToJson(r), std::string(R"({"value":)") + c.text + "}");
    }
}

// Draws random 32-bit patterns rather than random values, so tiny and huge exponents turn up as
// often as ordinary ones. The fixed seed gives the same sequence on each run.
TEST(JsonSerializer, RandomFloatsReadBackBitForBit) {
    ManyFloats in;
    std::mt19937 rng(12345);
    while (in.values.size() < 50000) {
        const std::uint32_t bits = rng();
        float f;
        // Copying the bytes is the defined way to reinterpret the bits; reading them through a
        // cast pointer would break the aliasing rules.
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) in.values.push_back(f);
    }
    // Floats whose decimal, read as a double and then rounded to float, lands one ulp off.
    in.values.push_back(7.038531e-26f);
    // The remaining additions are the limits of the format: the largest magnitude in both signs,
    // the smallest normal value and the smallest denormal.
    in.values.push_back(-7.038531e-26f);
    in.values.push_back(FLT_MAX);
    in.values.push_back(-FLT_MAX);
    in.values.push_back(FLT_MIN);
    in.values.push_back(std::numeric_limits<float>::denorm_min());

    const auto out = JsonSerializer::FromJson<ManyFloats>(JsonSerializer::ToJson(in));
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->values.size(), in.values.size());
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < in.values.size(); ++i) {
        // The counter rises on each mismatch, but only the first four print details, so a broad
        // failure stays readable while the final check still sees the full count.
        if (Bits(out->values[i]) != Bits(in.values[i])) {
            if (++mismatches < 5) ADD_FAILURE() << "float " << in.values[i] << " read back as " << out->values[i];
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(JsonSerializer, NonFiniteFloatsAreWrittenAsZeroWithOneErrorEach) {
    engine::Log::SetEcho(false);
    // Clears what earlier tests logged, so the count below covers this record alone.
    engine::Log::ClearTail();
    Everything e;
    e.ratio = std::numeric_limits<float>::quiet_NaN();
    e.v3.y = std::numeric_limits<float>::infinity();
    e.precise = -std::numeric_limits<double>::infinity();
    e.floats = {1.0f, std::numeric_limits<float>::quiet_NaN()};

    const std::string text = JsonSerializer::ToJson(e);
    // Four bad values sit in four places: a float, a vector component, a double and an array
    // element. JSON has no spelling for NaN or infinity, so each is written as 0 and reported
    // under its own path; the negative infinity is also reported as "infinity".
    EXPECT_EQ(engine::Log::ErrorCount(), 4u);
    EXPECT_TRUE(engine::Log::TailContains("field 'ratio': NaN"));
    EXPECT_TRUE(engine::Log::TailContains("field 'v3.y': infinity"));
    EXPECT_TRUE(engine::Log::TailContains("field 'precise': infinity"));
    EXPECT_TRUE(engine::Log::TailContains("field 'floats[1]': NaN"));

    const auto back = JsonSerializer::FromJson<Everything>(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ratio, 0.0f);
    EXPECT_EQ(back->v3.y, 0.0f);
    EXPECT_EQ(back->precise, 0.0);
    // The bad element becomes 0 instead of being dropped, so the array keeps its length and later
    // elements their index.
    EXPECT_EQ(back->floats, (std::vector<float>{1.0f, 0.0f}));
    engine::Log::SetEcho(true);
}

TEST(JsonSerializer, InvalidUtf8IsReplacedNotThrown) {
    engine::Log::SetEcho(false);
    engine::Log::ClearTail();
    Inner r;
    r.label = "ok \xFF\xC3 end"; // a stray byte and a truncated sequence
    std::string text;
    EXPECT_NO_THROW(text = JsonSerializer::ToJson(r));
    EXPECT_TRUE(engine::Log::TailContains("field 'label': text is not valid UTF-8"));
    const auto back = JsonSerializer::FromJson<Inner>(text);
    ASSERT_TRUE(back.has_value());
    // FF can never occur in UTF-8, and C3 opens a two-byte sequence but is followed by a space.
    // Each becomes one U+FFFD, encoded as EF BF BD, and the space after them survives.
    EXPECT_EQ(back->label, "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
    engine::Log::SetEcho(true);
}

// Unknown members are skipped with everything nested in them and cause no error. Defaults also
// hold inside a partly given object: v3 gets y = 2, ignores w and keeps x and z at 0.
TEST(JsonSerializer, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    std::string error;
    auto r = JsonSerializer::FromJson<Everything>(
        R"({"unknown":1,"count":5,"deep":{"a":[1,{"b":null}]},"v3":{"y":2,"w":9},"inner":{"level":8}})", &error);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(error, "");
    EXPECT_EQ(r->count, 5);
    EXPECT_EQ(r->name, "default");
    EXPECT_EQ(r->q, Quaternion::Identity());
    EXPECT_EQ(r->v3, Vector3(0, 2, 0));
    EXPECT_EQ(r->inner.level, 8);
    EXPECT_EQ(r->inner.label, "inner");
    EXPECT_EQ(r->inner.tint, Color::White());
    EXPECT_TRUE(r->floats.empty());

    // Order in the text does not matter.
    auto p = JsonSerializer::FromJson<Point>(R"({"z":3,"x":1,"y":2})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, 1.0f);
    EXPECT_EQ(p->y, 2.0f);
    EXPECT_EQ(p->z, 3.0f);
}

// An empty array counts as present and clears floats, while members absent from the text keep what
// the record held before the call, not their class defaults.
TEST(JsonSerializer, OverwriteKeepsCurrentValuesOfMissingMembers) {
    Everything r = FilledRecord();
    std::string error;
    ASSERT_TRUE(JsonSerializer::FromJsonOverwrite(R"({"count":42,"floats":[]})", r, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(r.count, 42);
    EXPECT_TRUE(r.floats.empty());
    EXPECT_EQ(r.name, FilledRecord().name);
    EXPECT_EQ(r.ints, FilledRecord().ints);
}

TEST(JsonSerializer, WrongTypesKeepTheirDefaultAndNameTheirPath) {
    // Each error is matched as a substring, so an entry may give only part of the message. Paths
    // join members with dots and show array positions from zero in brackets. The number 4294967296
    // is 2 to the power 32 and would wrap to 0, the same as the default, so only the message shows
    // that it was rejected. The float case, 1e39, fits a double but exceeds the float maximum of
    // about 3.4e38.
    const struct {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"string for int", R"({"count":"5"})", "field 'count': expected an integer, got a string"},
        {"fraction for int", R"({"count":2.5})", "field 'count': expected an integer, got 2.5"},
        {"int out of range", R"({"count":4294967296})", "field 'count': 4294967296 is out of range for an integer"},
        {"negative out of range", R"({"count":-2147483649})", "is out of range for an integer"},
        {"number for bool", R"({"flag":1})", "field 'flag': expected a boolean, got a number"},
        {"null for float", R"({"ratio":null})", "field 'ratio': expected a number, got null"},
        {"float out of range", R"({"ratio":1e39})", "field 'ratio': 1e+39 is out of range for a float"},
        {"number for string", R"({"name":5})", "field 'name': expected a string, got a number"},
        {"nested member", R"({"v3":{"x":"a"}})", "field 'v3.x': expected a number, got a string"},
        {"curve key", R"({"curve":[{"time":0},{"time":1},{"time":"late"}]})", "field 'curve[2].time'"},
        {"record in array", R"({"inners":[{},{"tint":{"r":true}}]})",
         "field 'inners[1].tint.r': expected a number, got a boolean"},
        {"element of array", R"({"floats":[1,"x",3]})", "field 'floats[1]': expected a number, got a string"},
        {"object expected", R"({"inner":5})", "field 'inner': expected an object, got a number"},
        {"array expected", R"({"ints":{}})", "field 'ints': expected an array, got an object"},
        {"element not an object", R"({"points":[{"x":1},[2]]})", "field 'points[1]': expected an object, got an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto r = JsonSerializer::FromJson<Everything>(c.text, &error);
        ASSERT_TRUE(r.has_value()) << "a field error must not drop the record";
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // These checks run for every case, so they catch both a converted value, such as 2.5 cut
        // to 2 or 1 taken as true, and an error that spills into another field.
        EXPECT_EQ(r->count, 0);
        EXPECT_EQ(r->flag, false);
        EXPECT_EQ(r->ratio, 0.0f);
        EXPECT_EQ(r->name, "default");
        EXPECT_EQ(r->v3.x, 0.0f);
        EXPECT_EQ(r->inner.level, 0);
    }
}

// Loading carries on after each bad field and collects all the messages in one string. Because
// this overwrites an existing record, the rejected name stays "kept" rather than going back to
// "default".
TEST(JsonSerializer, FieldErrorsDoNotStopTheRestLoading) {
    Everything r;
    r.name = "kept";
    std::string error;
    ASSERT_TRUE(JsonSerializer::FromJsonOverwrite(
        R"({"count":"x","ratio":1.5,"name":[],"floats":[1,"two",3],"inners":[{"level":"?","label":"L"}]})", r, &error));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.ratio, 1.5f);
    EXPECT_EQ(r.name, "kept");
    // The unreadable middle element leaves a 0 in its slot, so 3 stays at index 2.
    EXPECT_EQ(r.floats, (std::vector<float>{1.0f, 0.0f, 3.0f}));
    ASSERT_EQ(r.inners.size(), 1u);
    EXPECT_EQ(r.inners[0].label, "L");
    EXPECT_NE(error.find("field 'count'"), std::string::npos);
    EXPECT_NE(error.find("field 'name'"), std::string::npos);
    EXPECT_NE(error.find("field 'floats[1]'"), std::string::npos);
    EXPECT_NE(error.find("field 'inners[0].level'"), std::string::npos);
}

// What counts is the value, not the spelling: 3.0 and 1e2 are whole numbers and load as 3 and 100.
// The last two cases are the exact ends of the int range.
TEST(JsonSerializer, IntegersAcceptAnyIntegralNumber) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"3", 3}, {"-7", -7}, {"3.0", 3}, {"1e2", 100}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto r = JsonSerializer::FromJson<Everything>(std::string(R"({"count":)") + c.text + "}", &error);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(error, "");
        EXPECT_EQ(r->count, c.value);
    }
}

// Covers both ways a whole read can fail: the text does not parse, or it parses but its top level
// is not an object. A number such as 1e400, too large even for a double, belongs to the first
// group, unlike 1e39, which is only a field error.
TEST(JsonSerializer, MalformedTextFailsWithoutTouchingTheRecord) {
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "malformed JSON"},
        {"unterminated", R"({"count":1)", "malformed JSON"},
        {"missing value", R"({"count":})", "malformed JSON"},
        {"trailing text", R"({"count":1} x)", "malformed JSON"},
        {"single quotes", "{'count':1}", "malformed JSON"},
        {"bad utf-8", "{\"name\":\"\xFF\"}", "malformed JSON"},
        {"too large a number", R"({"ratio":1e400})", "malformed JSON"},
        {"array at top", "[1,2]", "expected a JSON object at the top level, got an array"},
        {"number at top", "42", "expected a JSON object at the top level, got a number"},
        {"null at top", "null", "expected a JSON object at the top level, got null"},
        {"string at top", R"("{}")", "expected a JSON object at the top level, got a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::optional<Everything> fresh;
        EXPECT_NO_THROW(fresh = JsonSerializer::FromJson<Everything>(c.text, &error));
        EXPECT_FALSE(fresh.has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The JSON library's own exception prefix must not leak into the message handed to
        // callers.
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;

        // Starts from a filled record so that a reset or a partial load would show. In the
        // trailing text case a valid count of 1 comes before the error, so storing fields while
        // still parsing would leave 1 instead of the smallest int.
        Everything kept = FilledRecord();
        EXPECT_FALSE(JsonSerializer::FromJsonOverwrite(c.text, kept, &error));
        EXPECT_EQ(kept.count, FilledRecord().count);
        EXPECT_EQ(kept.name, FilledRecord().name);
        EXPECT_EQ(kept.floats.size(), FilledRecord().floats.size());
    }
    // No error text wanted: still no throw.
    EXPECT_FALSE(JsonSerializer::FromJson<Everything>("{").has_value());
}

// A caller may reuse one string over several reads, so success has to empty it. The absent y and z
// are not errors and add no text.
TEST(JsonSerializer, ErrorTextIsClearedOnSuccess) {
    std::string error = "stale";
    ASSERT_TRUE(JsonSerializer::FromJson<Point>(R"({"x":1})", &error).has_value());
    EXPECT_EQ(error, "");
}

} // namespace
