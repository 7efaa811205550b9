#ifndef JAROKONV_POSIX_ERROR_CODES_H
#define JAROKONV_POSIX_ERROR_CODES_H

// The Windows error code of the same meaning as an errno value, which the messages and callers expect.
int WindowsCodeFor(int error);

#endif
