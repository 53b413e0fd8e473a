// The two visitors used directly on parts of a larger document, the way the
// scene and template loader uses them.
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace {

using engine::AnimationCurve;
using engine::FieldVisitor;
using engine::JsonReader;
using engine::JsonWriter;
using engine::Visit;
using Json = nlohmann::ordered_json;

// One Describe serves both directions: the visitor passed in decides whether the fields are filled
// from JSON or written to it. The defaults, 300 and a curve of two keys, are what the tests look
// for when a field is absent or rejected.
struct EngineSettings {
    float maximumTorqueAsNM = 300.0f;
    AnimationCurve NMCurve = AnimationCurve::FromPoints({{0, 0}, {3000, 1}});
    std::vector<std::vector<int>> gears;
    void Describe(FieldVisitor& v) {
        Visit(v, "maximumTorqueAsNM", maximumTorqueAsNM);
        Visit(v, "NMCurve", NMCurve);
        Visit(v, "gears", gears);
    }
};

TEST(JsonVisitors, ReaderOnASubTreePrefixesItsPath) {
    const Json scene = Json::parse(R"({"name":"Sedan","components":[
        {"type":"TORVA_Engine","maximumTorqueAsNM":"lots",
         "NMCurve":[{"time":0,"value":0},{"time":1000,"value":0.5},{"time":"x","value":1}],
         "gears":[[1,2],[3,true]]}]})");
    const Json& entry = scene["components"][0];

    EngineSettings e;
    JsonReader reader(entry, "engine");
    e.Describe(reader);

    // A bad field does not stop the visit. Errors are collected in the order Describe names the
    // fields, and each path starts with the "engine" prefix given to the reader, not with the
    // entry's place in the scene.
    ASSERT_EQ(reader.Errors().size(), 3u);
    EXPECT_EQ(reader.Errors()[0], "field 'engine.maximumTorqueAsNM': expected a number, got a string");
    EXPECT_EQ(reader.Errors()[1], "field 'engine.NMCurve[2].time': expected a number, got a string");
    EXPECT_EQ(reader.Errors()[2], "field 'engine.gears[1][1]': expected an integer, got a boolean");
    EXPECT_EQ(e.maximumTorqueAsNM, 300.0f);
    ASSERT_EQ(e.NMCurve.Length(), 3);
    // The key whose time was rejected keeps time 0 and the curve sorts it first.
    EXPECT_EQ(e.NMCurve.Keys().back().time, 1000.0f);
    EXPECT_EQ(e.NMCurve.Keys().back().value, 0.5f);
    // The rejected true still takes its slot as 0, so the row keeps its length of two.
    EXPECT_EQ(e.gears, (std::vector<std::vector<int>>{{1, 2}, {3, 0}}));
}

TEST(JsonVisitors, ReaderOnANonObjectReportsAndLeavesTheRecord) {
    const Json node = Json::array({1, 2});
    EngineSettings e;
    JsonReader reader(node, "engine");
    e.Describe(reader);
    // One error covers the whole node. The three fields are not reported one by one, and their
    // defaults stay.
    ASSERT_EQ(reader.Errors().size(), 1u);
    EXPECT_EQ(reader.Errors()[0], "'engine': expected an object, got an array");
    EXPECT_EQ(e.maximumTorqueAsNM, 300.0f);
    EXPECT_EQ(e.NMCurve.Length(), 2);
}

TEST(JsonVisitors, AbsentArrayKeepsTheItemsAndAnEmptyOneClearsThem) {
    EngineSettings e;
    e.gears = {{1}};
    {
        const Json node = Json::parse(R"({"maximumTorqueAsNM":1})");
        JsonReader reader(node);
        e.Describe(reader);
    }
    EXPECT_EQ(e.gears, (std::vector<std::vector<int>>{{1}}));
    EXPECT_EQ(e.NMCurve.Length(), 2);
    {
        const Json node = Json::parse(R"({"gears":[],"NMCurve":[]})");
        JsonReader reader(node);
        e.Describe(reader);
    }
    EXPECT_TRUE(e.gears.empty());
    EXPECT_EQ(e.NMCurve.Length(), 0);
}

TEST(JsonVisitors, WriterAddsFieldsAfterTheEntrysOwnMembers) {
    Json entry = {{"type", "TORVA_Engine"}};
    EngineSettings e;
    e.gears = {{1, 2}, {}};
    JsonWriter writer(entry, "engine");
    e.Describe(writer);

    // The writer fills the caller's node in place, and ordered_json keeps insertion order, so
    // "type" stays first in the dump.
    EXPECT_EQ(&writer.Result(), &entry);
    EXPECT_EQ(entry.dump(),
              R"({"type":"TORVA_Engine","maximumTorqueAsNM":300,)"
              R"("NMCurve":[{"time":0,"value":0,"inTangent":0,"outTangent":0},)"
              R"({"time":3000,"value":1,"inTangent":0,"outTangent":0}],"gears":[[1,2],[]]})");

    // And it reads back through the reader on the same node.
    EngineSettings back;
    // Moved off the default of 300, so that finding 300 after the read proves it came from the
    // JSON.
    back.maximumTorqueAsNM = 1.0f;
    JsonReader reader(entry);
    back.Describe(reader);
    // The entry still holds "type", which Describe never names, so a member without a matching
    // field is no error.
    EXPECT_FALSE(reader.HasErrors());
    EXPECT_EQ(back.maximumTorqueAsNM, 300.0f);
    EXPECT_EQ(back.gears, e.gears);
    EXPECT_EQ(back.NMCurve.Keys()[1].time, 3000.0f);
}

TEST(JsonVisitors, WriterErrorPathsFollowTheTarget) {
    engine::Log::SetEcho(false);
    EngineSettings e;
    e.NMCurve = AnimationCurve({{0, 0, 0, 0}, {1, std::nanf(""), 0, 0}});
    // Starts as a null node; the writer turns it into an object.
    Json entry;
    JsonWriter writer(entry, "engine");
    e.Describe(writer);
    ASSERT_EQ(writer.Errors().size(), 1u);
    EXPECT_EQ(writer.Errors()[0], "field 'engine.NMCurve[1].value': NaN is not valid JSON, written as 0");
    EXPECT_EQ(entry["NMCurve"][1]["value"], 0);
    engine::Log::SetEcho(true);
}

TEST(JsonVisitors, NumberToFloatRoundsOnceFromTheText) {
    // Parsing 7.038531e-26 to a double and then narrowing rounds twice and lands on a neighbouring
    // float. 1e39 is above the largest float, about 3.4e38, and "1" is a string, so both are
    // refused.
    const Json doc = Json::parse(R"([7.038531e-26, 0.1, 3, 1e39, "1"])");
    float f = -1.0f;
    ASSERT_TRUE(JsonReader::NumberToFloat(doc[0], f));
    EXPECT_EQ(f, 7.038531e-26f);
    EXPECT_NE(doc[0].get<float>(), 7.038531e-26f) << "double then float is one ulp off for this one";
    ASSERT_TRUE(JsonReader::NumberToFloat(doc[1], f));
    EXPECT_EQ(f, 0.1f);
    ASSERT_TRUE(JsonReader::NumberToFloat(doc[2], f));
    EXPECT_EQ(f, 3.0f);
    EXPECT_FALSE(JsonReader::NumberToFloat(doc[3], f));
    EXPECT_FALSE(JsonReader::NumberToFloat(doc[4], f));
    // Still 3 from doc[2]: the two refused conversions left the output alone.
    EXPECT_EQ(f, 3.0f);
}

TEST(JsonVisitors, TakeResultLeavesAnEmptyObject) {
    JsonWriter writer;
    EngineSettings e;
    e.Describe(writer);
    const Json taken = writer.TakeResult();
    EXPECT_EQ(taken["maximumTorqueAsNM"], 300);
    // After its result is taken, the writer holds an empty object, not null.
    EXPECT_TRUE(writer.Result().is_object());
    EXPECT_TRUE(writer.Result().empty());
}

} // namespace
