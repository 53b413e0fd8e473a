#pragma once
#include "platform/core/Reflect.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Plain records (anything with Describe(FieldVisitor&)) to compact JSON text and
// back: the stored form of loadouts, layouts and damage in the preference store.
// Text is written with no whitespace, one member per field in declaration order;
// reading matches members by name (see JsonReader for what is accepted). Nothing
// here throws and nothing is logged: callers log the error text once, naming
// their key or file.
class JsonSerializer {
public:
    template <Describable R>
    static std::string ToJson(R& record) {
        return Write(&DescribeThunk<R>, &record);
    }
    template <Describable R>
    static std::string ToJson(const R& record) {
        R copy = record;
        return Write(&DescribeThunk<R>, &copy);
    }

    // A new record from its defaults with the text's members read into it.
    // Malformed text or a top level that is not an object gives nullopt. Members
    // of the wrong type are reported in `error` and keep their defaults while the
    // rest loads. `error` is cleared first and left empty when all went well.
    template <Describable R>
    static std::optional<R> FromJson(std::string_view text, std::string* error = nullptr) {
        R record{};
        if (!Read(text, &DescribeThunk<R>, &record, error)) return std::nullopt;
        return record;
    }

    // Reads the text over a copy of `record` and assigns the copy only when the
    // text parsed, so a failure leaves `record` untouched; members absent from
    // the text keep the record's current values. Returns false on malformed text
    // or a non-object top level; member errors are reported but still return true.
    template <Describable R>
    static bool FromJsonOverwrite(std::string_view text, R& record, std::string* error = nullptr) {
        R copy = record;
        if (!Read(text, &DescribeThunk<R>, &copy, error)) return false;
        record = std::move(copy);
        return true;
    }

private:
    using DescribeFn = void (*)(void* record, FieldVisitor& visitor);
    template <class R>
    static void DescribeThunk(void* record, FieldVisitor& visitor) {
        static_cast<R*>(record)->Describe(visitor);
    }
    static std::string Write(DescribeFn describe, void* record);
    static bool Read(std::string_view text, DescribeFn describe, void* record, std::string* error);
};

} // namespace engine
