#pragma once
#include "platform/core/Reflect.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Loads a record's fields from a JSON object: a whole document or any sub-tree
// of one (a scene loader hands it one component entry at a time). Members are
// matched by name, so field order in the text does not matter; a missing member
// leaves the field as it is (its default), unknown members are ignored, and a
// member of the wrong type leaves the field as it is and adds an error naming
// the member's dotted path. Never throws.
//
// Integers take any integral JSON number inside the int range; floats and
// doubles take any number; booleans take only true/false; strings only strings.
class JsonReader : public FieldVisitor {
public:
    // `node` is not owned and must outlive the reader. `path` prefixes the paths
    // in error texts ("engine" gives "engine.NMCurve[2].time").
    explicit JsonReader(const nlohmann::ordered_json& node, std::string path = {});
    // A temporary node would dangle before the first field is read.
    JsonReader(const nlohmann::ordered_json&& node, std::string path = {}) = delete;

    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    void Field(const char* name, bool& value) override;
    void Field(const char* name, int& value) override;
    void Field(const char* name, float& value) override;
    void Field(const char* name, double& value) override;
    void Field(const char* name, std::string& value) override;
    bool BeginObject(const char* name) override;
    void EndObject() override;
    bool BeginArray(const char* name, std::size_t& size) override;
    void EndArray() override;
    bool IsReading() const override { return true; }

    // One text per rejected member, in reading order, e.g.
    // "field 'wheels[1].radius': expected a number, got a string".
    const std::vector<std::string>& Errors() const { return errors_; }
    bool HasErrors() const { return !errors_.empty(); }

    // A JSON number as a float, rounded once from its decimal text so every
    // float JsonWriter wrote comes back bit for bit (nlohmann's get<float>
    // rounds twice and misses a few). False when not a number or beyond the
    // float range; `out` is then unchanged.
    static bool NumberToFloat(const nlohmann::ordered_json& number, float& out);

protected:
    // The member `name` of the current object, or the next element of the
    // current array when `name` is null; null when there is none. Consumes an
    // array element either way. For subclasses reading references and events.
    const nlohmann::ordered_json* Next(const char* name);
    // Records an error about the member last returned by Next.
    void AddError(std::string_view what);
    // Dotted path of the member last returned by Next.
    std::string CurrentPath() const;

private:
    struct Frame {
        const nlohmann::ordered_json* node;
        const char* name;      // member name that led here, null for an array element
        std::size_t index;     // element index that led here (when name is null)
        std::size_t cursor;    // objects: member expected next; arrays: next element
    };
    void TypeError(const char* expected, const nlohmann::ordered_json& got);

    std::string path_;
    std::vector<Frame> frames_;
    std::vector<std::string> errors_;
    const char* lastName_ = nullptr;
    std::size_t lastIndex_ = 0;
};

} // namespace engine
