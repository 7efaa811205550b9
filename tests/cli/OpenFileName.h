#ifndef JAROKONV_OPEN_FILE_NAME_H
#define JAROKONV_OPEN_FILE_NAME_H

// For the preload stand-ins: which file a descriptor amconv passes is, by the last name of its path.

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

// The last name of the path that an open descriptor stands for, or empty where the system does not tell.
inline std::string NameOfOpenFile(int descriptor)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

#endif
