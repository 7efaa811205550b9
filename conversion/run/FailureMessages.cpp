#include "run/FailureMessages.h"

#include "base/InOutError.h"

#include <new>
#include <stdexcept>
#include <type_traits>

NativeString FailureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EInOutError& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return NATIVE_TEXT("Out of memory");
    } catch (const std::exception& error) {
        return FromUtf8(error.what());
    } catch (...) {
        return NATIVE_TEXT("Unknown failure");
    }
}

NativeString WithClosingPeriod(const NativeString& message)
{
    if (message.empty())
        return message;
    // Compared as an unsigned code so that no UTF-8 byte above 0x7F counts as "0x2E or lower".
    const auto lastCode = static_cast<std::make_unsigned_t<NativeChar>>(message.back());
    if (lastCode <= 0x2E)
        return message;
    return message + NATIVE_TEXT(".");
}
