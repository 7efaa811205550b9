#ifndef JAROKONV_SYSTEM_CALLS_H
#define JAROKONV_SYSTEM_CALLS_H

// Every call the file layer and the protocols above it make to the system, in one table per system, as
// SQLite's os_unix.c keeps its own. Code calls SystemCall().openat(...), never ::openat: a test replaces
// an entry in-process (native and under Wine) to fail that call, to act as another program right after
// it, or to end the run there, and so reaches every step of every protocol without a stand-in of its own.
// An entry has the system function's own name, parameters and result, and fails as that function does
// (errno or GetLastError set). Entries that only give a handle back (close, CloseHandle, ...) are marked
// as releases: a run ended by kill -9 still has them done by the system.
//
// X(name, result type, parameter types, the result that means failure, whether it only releases)

#ifdef _WIN32
#include <windows.h>

#define JAROKONV_SYSTEM_CALLS(X)                                                                            \
    /* open, inspect */                                                                                     \
    X(CreateFileW, HANDLE, (LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE),              \
      INVALID_HANDLE_VALUE, false)                                                                           \
    X(GetFileType, DWORD, (HANDLE), FILE_TYPE_UNKNOWN, false)                                               \
    X(GetFileAttributesW, DWORD, (LPCWSTR), INVALID_FILE_ATTRIBUTES, false)                                 \
    X(GetFileInformationByHandle, BOOL, (HANDLE, LPBY_HANDLE_FILE_INFORMATION), FALSE, false)               \
    X(GetFileInformationByHandleEx, BOOL, (HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD), FALSE, false) \
    X(GetFileSizeEx, BOOL, (HANDLE, PLARGE_INTEGER), FALSE, false)                                          \
    X(GetFinalPathNameByHandleW, DWORD, (HANDLE, LPWSTR, DWORD, DWORD), 0, false)                           \
    X(GetFullPathNameW, DWORD, (LPCWSTR, DWORD, LPWSTR, LPWSTR*), 0, false)                                 \
    /* read, write */                                                                                       \
    X(ReadFile, BOOL, (HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED), FALSE, false)                         \
    X(WriteFile, BOOL, (HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED), FALSE, false)                       \
    X(SetFilePointerEx, BOOL, (HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD), FALSE, false)                 \
    /* flush */                                                                                             \
    X(FlushFileBuffers, BOOL, (HANDLE), FALSE, false)                                                        \
    /* names: list, rename and delete (through the handle) */                                               \
    X(FindFirstFileW, HANDLE, (LPCWSTR, LPWIN32_FIND_DATAW), INVALID_HANDLE_VALUE, false)                   \
    X(FindNextFileW, BOOL, (HANDLE, LPWIN32_FIND_DATAW), FALSE, false)                                      \
    X(SetFileInformationByHandle, BOOL, (HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD), FALSE, false)   \
    /* release */                                                                                           \
    X(CloseHandle, BOOL, (HANDLE), FALSE, true)                                                             \
    X(FindClose, BOOL, (HANDLE), FALSE, true)
#else
#include <cstdio>   // renameat2
#include <cstdlib>  // realpath
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

// A path without a folder descriptor goes through openat and fstatat with AT_FDCWD: open, stat and lstat
// need no entries of their own. Calls that name no file (getrlimit, getrandom, geteuid) stay direct.
#define JAROKONV_SYSTEM_CALLS(X)                                                                            \
    /* open, inspect */                                                                                      \
    X(openat, int, (int, const char*, int, mode_t), -1, false)                                               \
    X(fstat, int, (int, struct stat*), -1, false)                                                            \
    X(fstatat, int, (int, const char*, struct stat*, int), -1, false)                                        \
    X(statx, int, (int, const char*, int, unsigned int, struct statx*), -1, false)                           \
    X(fstatfs, int, (int, struct statfs*), -1, false)                                                        \
    X(readlink, ssize_t, (const char*, char*, size_t), -1, false)                                            \
    X(realpath, char*, (const char*, char*), nullptr, false)                                                 \
    X(opendir, DIR*, (const char*), nullptr, false)                                                          \
    X(fdopendir, DIR*, (int), nullptr, false)                                                                \
    X(dup, int, (int), -1, false)                                                                            \
    X(readdir, dirent*, (DIR*), nullptr, false)                                                              \
    /* read, write */                                                                                        \
    X(read, ssize_t, (int, void*, size_t), -1, false)                                                        \
    X(pread, ssize_t, (int, void*, size_t, off_t), -1, false)                                                \
    X(write, ssize_t, (int, const void*, size_t), -1, false)                                                 \
    X(lseek, off_t, (int, off_t, int), -1, false)                                                            \
    /* write out, flush */                                                                                   \
    X(sync_file_range, int, (int, off_t, off_t, unsigned int), -1, false)                                    \
    X(fsync, int, (int), -1, false)                                                                          \
    X(syncfs, int, (int), -1, false)                                                                         \
    /* names */                                                                                              \
    X(renameat, int, (int, const char*, int, const char*), -1, false)                                        \
    X(renameat2, int, (int, const char*, int, const char*, unsigned int), -1, false)                         \
    X(linkat, int, (int, const char*, int, const char*, int), -1, false)                                     \
    X(unlinkat, int, (int, const char*, int), -1, false)                                                     \
    /* locks, leases, descriptor flags */                                                                    \
    X(flock, int, (int, int), -1, false)                                                                     \
    X(fcntl, int, (int, int, int), -1, false)                                                                \
    /* owner, access, attributes */                                                                          \
    X(fchown, int, (int, uid_t, gid_t), -1, false)                                                           \
    X(fchmod, int, (int, mode_t), -1, false)                                                                 \
    X(fgetxattr, ssize_t, (int, const char*, void*, size_t), -1, false)                                      \
    X(fsetxattr, int, (int, const char*, const void*, size_t, int), -1, false)                               \
    X(flistxattr, ssize_t, (int, char*, size_t), -1, false)                                                  \
    X(fremovexattr, int, (int, const char*), -1, false)                                                      \
    X(futimens, int, (int, const struct timespec*), -1, false)                                               \
    /* release */                                                                                            \
    X(close, int, (int), -1, true)                                                                           \
    X(closedir, int, (DIR*), -1, true)
#endif

struct SystemCalls {
#define JAROKONV_TABLE_ENTRY(name, result, parameters, failure, releases) result(*name) parameters;
    JAROKONV_SYSTEM_CALLS(JAROKONV_TABLE_ENTRY)
#undef JAROKONV_TABLE_ENTRY
};

// The table every call goes through: the system's own functions unless a test put others in.
SystemCalls& SystemCall();

// The system's own functions, for a test to call through and to put back.
const SystemCalls& RealSystemCalls();

#endif
