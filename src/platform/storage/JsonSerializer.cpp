/*
 * Converts records to JSON text and back through a type-erased describe callback, which drives a
 * JsonWriter in one direction and a JsonReader in the other. Write dumps what the callback put
 * into the writer. Read parses first, requires an object at the top level, and only then lets the
 * callback touch the record.
 */
#include "platform/storage/JsonSerializer.h"

#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

#include <exception>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest
// ("parse error at line 1, column 5: ...") is what a reader of the log needs.
std::string WithoutExceptionTag(const char* what) {
    std::string text = what;
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        // The + 2 removes the bracket and the space as well; text without a closing tag passes
        // through whole.
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

const char* KindOf(const Json& j) {
    switch (j.type()) {
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    // Signed, unsigned and floating-point numbers are separate types in the library and share this
    // answer.
    default: return "a number";
    }
}

} // namespace

std::string JsonSerializer::Write(DescribeFn describe, void* record) {
    JsonWriter writer;
    describe(record, writer);
    try {
        // The writer already replaced bad UTF-8; `replace` keeps dump from ever throwing.
        return writer.Result().dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (...) {
        // Still an object, so Read accepts it.
        return "{}";
    }
}

bool JsonSerializer::Read(std::string_view text, DescribeFn describe, void* record, std::string* error) {
    if (error != nullptr) error->clear();
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        if (error != nullptr) *error = "malformed JSON: " + WithoutExceptionTag(e.what());
        return false;
    }
    if (!root.is_object()) {
        if (error != nullptr) *error = std::string("expected a JSON object at the top level, got ") + KindOf(root);
        return false;
    }
    JsonReader reader(root);
    describe(record, reader);
    if (error != nullptr) {
        // The text was cleared on entry, so only later messages get a separator: a and b give "a;
        // b".
        for (const std::string& e : reader.Errors()) {
            if (!error->empty()) *error += "; ";
            *error += e;
        }
    }
    return true;
}

} // namespace engine
