#include "platform/PosixErrorCodes.h"

#include "base/ErrorCodes.h"

#include <cerrno>
#include <cstring>

int WindowsCodeFor(int error)
{
    switch (error) {
    case ENOENT:
        return FileNotFoundCode;
    case ENOTDIR:
        return PathNotFoundCode;
    case ENAMETOOLONG:
        return PathNotFoundCode;  // as for the path-length check
    case EMFILE:
    case ENFILE:
        return TooManyOpenFilesCode;
    case EACCES:
    case EPERM:
    case EISDIR:
        return AccessDeniedCode;  // Windows refuses to open a folder as a file so
    case EBADF:
        return InvalidHandleCode;
    case ENOMEM:
        return NotEnoughMemoryCode;
    case EXDEV:
        return NotSameDeviceCode;
    case EROFS:
        return WriteProtectCode;
    case ENXIO:
    case ENODEV:
        return DeviceNotExistCode;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return SharingViolationCode;
    case EINVAL:
        return InvalidParameterCode;
    case EPIPE:
        return BrokenPipeCode;
    case ENOSPC:
    case EDQUOT:
        return DiskFullCode;  // for the user a full quota is a full disk
    case EEXIST:
        return AlreadyExistsCode;
    case EFBIG:
        return FileTooLargeCode;
    case ENOTSUP:
        return NotSupportedCode;  // e.g. access control lists where none are kept
    case EIO:
        return IoDeviceCode;
    case ELOOP:
        return CannotResolveFileNameCode;
    default:
        return GeneralFailureCode;  // a device attached to the system is not functioning
    }
}

EInOutError SystemError(int error, const NativeString& path)
{
    EInOutError failure(WindowsCodeFor(error), path);
    // Nothing is mapped to 31 on purpose: it stands for every errno value Windows has no word for (a stale
    // NFS handle, a timeout, a reset connection), which only the system's own text tells apart.
    if (failure.Code() == GeneralFailureCode)
        failure.SetSystemText(std::strerror(error));
    return failure;
}

void ThrowLastError(const NativeString& path) { throw SystemError(errno, path); }
