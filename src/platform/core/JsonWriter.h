#pragma once
#include "platform/core/Reflect.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Writes a record's fields as members of a JSON object, in declaration order.
// Numbers are as short as they can be while reading back exactly: a float is
// stored as its shortest round-trip decimal (0.1f gives 0.1), and a whole
// number as an integer (1.0f gives 1). NaN and infinity, which JSON cannot
// hold, are written as 0 with one error line naming the field; text that is not
// valid UTF-8 has its bad bytes replaced by U+FFFD, also with an error line.
class JsonWriter : public FieldVisitor {
public:
    // Writes into an object of its own; read it with Result or TakeResult.
    JsonWriter();
    // Adds members to `target` (made an object if it is not one), which is not
    // owned and must outlive the writer. `path` prefixes field paths in errors.
    explicit JsonWriter(nlohmann::ordered_json& target, std::string path = {});

    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void Field(const char* name, bool& value) override;
    void Field(const char* name, int& value) override;
    void Field(const char* name, float& value) override;
    void Field(const char* name, double& value) override;
    void Field(const char* name, std::string& value) override;
    bool BeginObject(const char* name) override;
    void EndObject() override;
    bool BeginArray(const char* name, std::size_t& size) override;
    void EndArray() override;
    bool IsReading() const override { return false; }

    // The object written so far (the target, when one was given).
    const nlohmann::ordered_json& Result() const { return *frames_.front().node; }
    // Moves the written object out; the writer then holds an empty object.
    nlohmann::ordered_json TakeResult();
    // Fields that could not be written as they are (also sent to the log).
    const std::vector<std::string>& Errors() const { return errors_; }

    // The JSON number for a float or double, as described above.
    static nlohmann::ordered_json Number(float value);
    static nlohmann::ordered_json Number(double value);

protected:
    // A fresh slot for member `name` of the current object, or for the next
    // element of the current array when `name` is null. For subclasses writing
    // references and events.
    nlohmann::ordered_json& Slot(const char* name);
    // Records and logs an error about the slot last returned by Slot.
    void AddError(std::string_view what);
    // Dotted path of the slot last returned by Slot.
    std::string CurrentPath() const;

private:
    struct Frame {
        nlohmann::ordered_json* node;
        const char* name;   // member name that led here, null for an array element
        std::size_t index;  // element index that led here (when name is null)
    };
    template <class T> void WriteFloat(const char* name, T value);

    nlohmann::ordered_json own_;
    std::string path_;
    std::vector<Frame> frames_;
    std::vector<std::string> errors_;
    const char* lastName_ = nullptr;
    std::size_t lastIndex_ = 0;
};

} // namespace engine
