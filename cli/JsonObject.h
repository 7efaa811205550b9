#ifndef JAROKONV_JSON_OBJECT_H
#define JAROKONV_JSON_OBJECT_H

#include "base/NativeString.h"

#include <string>
#include <utility>
#include <vector>

// One JSON object, built member by member in order, for --json's lines.
class JsonObject {
public:
    // A string member: `value` is text amconv prints (names made printable first), written as UTF-8.
    JsonObject& AddText(const char* key, const NativeString& value);
    JsonObject& AddNumber(const char* key, unsigned long long value);
    JsonObject& AddFlag(const char* key, bool value);
    // Every member of `other`, after these.
    JsonObject& AddAll(const JsonObject& other);

    // The object on one line: {"key":value,...}.
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> members_;  // key and value, the value as JSON
};

#endif
