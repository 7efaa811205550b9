#include "JsonObject.h"

#include <cstdio>

namespace {

// A JSON string: quotes, backslashes and control characters escaped; everything else as it is (UTF-8).
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

JsonObject& JsonObject::AddText(const char* key, const NativeString& value)
{
    members_.emplace_back(key, Quoted(ToUtf8(value)));
    return *this;
}

JsonObject& JsonObject::AddNumber(const char* key, unsigned long long value)
{
    members_.emplace_back(key, std::to_string(value));
    return *this;
}

JsonObject& JsonObject::AddFlag(const char* key, bool value)
{
    members_.emplace_back(key, value ? "true" : "false");
    return *this;
}

JsonObject& JsonObject::AddAll(const JsonObject& other)
{
    members_.insert(members_.end(), other.members_.begin(), other.members_.end());
    return *this;
}

std::string JsonObject::Text() const
{
    std::string text = "{";
    for (const auto& member : members_) {
        if (text.size() > 1)
            text += ",";
        text += Quoted(member.first) + ":" + member.second;
    }
    return text + "}";
}
