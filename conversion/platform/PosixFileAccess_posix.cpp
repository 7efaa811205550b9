#include "platform/PosixFileAccess.h"

#include "base/InOutError.h"
#include "platform/PosixErrorCodes.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <linux/capability.h>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

bool MayGiveFilesAway()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_CHOWN)) != 0;
}

namespace {

const char AccessListName[] = "system.posix_acl_access";

bool AttributesUnsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// The value of a file's extended attribute; nothing when it has none, or its file system keeps none.
std::optional<std::string> AttributeOf(const Descriptor& file, const char* name)
{
    for (;;) {
        const ssize_t size = SystemCall().fgetxattr(file.Get(), name, nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA || AttributesUnsupported(errno))
                return std::nullopt;
            ThrowLastError(file.Path());
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = SystemCall().fgetxattr(file.Get(), name, &value[0], value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE)  // grown meanwhile: ask again
            ThrowLastError(file.Path());
    }
}

// The names of a file's extended attributes, each ended by a NUL.
std::string AttributeNames(const Descriptor& file)
{
    for (;;) {
        const ssize_t size = SystemCall().flistxattr(file.Get(), nullptr, 0);
        if (size < 0) {
            if (AttributesUnsupported(errno))
                return std::string();
            ThrowLastError(file.Path());
        }
        if (size == 0)
            return std::string();
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t read = SystemCall().flistxattr(file.Get(), &names[0], names.size());
        if (read >= 0) {
            names.resize(static_cast<std::size_t>(read));
            return names;
        }
        if (errno != ERANGE)
            ThrowLastError(file.Path());
    }
}

void SetAttribute(const Descriptor& file, const std::string& name, const std::string& value)
{
    if (SystemCall().fsetxattr(file.Get(), name.c_str(), value.data(), value.size(), 0) != 0)
        ThrowLastError(file.Path());
}

// An access control list as the system stores it: a 4-byte version, then 8-byte entries of a 16-bit tag,
// 16-bit permissions and a 32-bit id, little-endian. For a file whose group is not the original's: takes
// every right from the entry of the file's own group, and cuts the others' entry to what the members of the
// original's group could really do (its entry under the mask), so that nobody that group kept out gains a
// right through the others' entry. Named entries stay, under the same mask.
void TakeOwningGroupRights(std::string& accessList)
{
    const unsigned owningGroupTag = 0x04;
    const unsigned maskTag = 0x10;
    const unsigned othersTag = 0x20;
    auto tagAt = [&](std::size_t entry) {
        return static_cast<unsigned>(static_cast<unsigned char>(accessList[entry])) |
               static_cast<unsigned>(static_cast<unsigned char>(accessList[entry + 1])) << 8;
    };
    char owningGroupRights = 0;
    char mask = 07;  // a list without a mask (no named entries) limits nothing
    for (std::size_t entry = 4; entry + 8 <= accessList.size(); entry += 8) {
        if (tagAt(entry) == owningGroupTag)
            owningGroupRights = accessList[entry + 2];  // rwx fits the low byte
        else if (tagAt(entry) == maskTag)
            mask = accessList[entry + 2];
    }
    const char effectiveGroupRights = static_cast<char>(owningGroupRights & mask);
    for (std::size_t entry = 4; entry + 8 <= accessList.size(); entry += 8) {
        if (tagAt(entry) == owningGroupTag)
            accessList[entry + 2] = accessList[entry + 3] = '\0';
        else if (tagAt(entry) == othersTag)
            accessList[entry + 2] = static_cast<char>(accessList[entry + 2] & effectiveGroupRights);
    }
}

}  // namespace

struct stat GiveAccessOf(const Descriptor& original, const struct stat& originalStatus, const Descriptor& file,
                         bool ownerMayChange)
{
    // Only root may give a file away; anyone may choose one of their own groups. Refusals are expected.
    if (SystemCall().fchown(file.Get(), originalStatus.st_uid, originalStatus.st_gid) != 0 &&
        SystemCall().fchown(file.Get(), static_cast<uid_t>(-1), originalStatus.st_gid) != 0) {
        // Neither was allowed: the file keeps this process's group, and its group bits go below.
    }
    const struct stat status = StatusOf(file);
    if (status.st_uid != originalStatus.st_uid && !ownerMayChange)
        throw EInOutError(InvalidOwnerCode, file.Path());
    const bool groupKept = status.st_gid == originalStatus.st_gid;

    std::optional<std::string> accessList = AttributeOf(original, AccessListName);
    if (accessList) {
        if (!groupKept)
            TakeOwningGroupRights(*accessList);
        SetAttribute(file, AccessListName, *accessList);  // sets the permission bits to match
    } else {
        if (SystemCall().fremovexattr(file.Get(), AccessListName) != 0 && errno != ENODATA &&
            !AttributesUnsupported(errno))
            ThrowLastError(file.Path());
        mode_t mode = originalStatus.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
        if (!groupKept)  // the others get no more than the original's group had, the new group nothing
            mode = (mode & ~(S_IRWXG | S_IRWXO)) | (mode & S_IRWXO & ((mode & S_IRWXG) >> 3));
        // A file system without permission bits (FAT) refuses; the file then keeps its narrow creation mode.
        static_cast<void>(SystemCall().fchmod(file.Get(), mode));
    }

    const std::string names = AttributeNames(original);
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        if (name.compare(0, 5, "user.") != 0)
            continue;
        if (const std::optional<std::string> value = AttributeOf(original, name.c_str()))
            SetAttribute(file, name, *value);
    }
    return status;
}
