#include "base/LeftoverNames.h"

namespace {

const std::size_t LongestName = 255;
const std::size_t RandomDigits = 16;
const NativeString Prefix = NATIVE_TEXT("~JK");

NativeString KindSuffix(LeftoverKind kind) { return kind == LeftoverKind::Written ? NATIVE_TEXT(".tmp") : NATIVE_TEXT(".del"); }

bool IsHexDigit(NativeChar c)
{
    return (c >= NATIVE_TEXT('0') && c <= NATIVE_TEXT('9')) || (c >= NATIVE_TEXT('A') && c <= NATIVE_TEXT('F'));
}

bool EndsWith(const NativeString& text, const NativeString& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

NativeString LeftoverName(const NativeString& ownerName, std::uint64_t random, LeftoverKind kind)
{
    NativeString name = Prefix;
    for (int shift = 60; shift >= 0; shift -= 4)
        name += NATIVE_TEXT("0123456789ABCDEF")[(random >> shift) & 0xF];
    const NativeString suffix = KindSuffix(kind);
    if (name.size() + 1 + ownerName.size() + suffix.size() <= LongestName)
        name += NATIVE_TEXT(".") + ownerName;
    return name + suffix;
}

NativeString LeftoverNameBeginning() { return Prefix; }

std::optional<NativeString> LeftoverOwner(const NativeString& name)
{
    const std::size_t ownerStart = Prefix.size() + RandomDigits + 1;
    if (name.size() <= ownerStart + 4 || name.compare(0, Prefix.size(), Prefix) != 0 ||
        name[ownerStart - 1] != NATIVE_TEXT('.'))
        return std::nullopt;
    for (std::size_t i = Prefix.size(); i + 1 < ownerStart; ++i) {
        if (!IsHexDigit(name[i]))
            return std::nullopt;
    }
    if (!EndsWith(name, KindSuffix(LeftoverKind::Written)) && !EndsWith(name, KindSuffix(LeftoverKind::Removed)))
        return std::nullopt;
    return name.substr(ownerStart, name.size() - ownerStart - 4);
}
