#ifndef JAROKONV_ERROR_CODES_H
#define JAROKONV_ERROR_CODES_H

// Every code the programs raise or explain, each named once. A code is what the user reads in "I/O error N"
// (a few select a text of their own, see InOutError.cpp); the guide explains each by its number, and
// amconv's hints and the file layers use these names.

// The codes of the file layer's own and of the old run-time library's messages: the message table gives
// some a text of their own. A code that is never raised stays named because the message table or the guide
// explains it.
enum FileLayerCode : int {
    ReadBeyondEndCode = 100,        // "Read beyond end of file": the input ended before or after the size it
                                    // had when it was opened
    RunTimeDiskFullCode = 101,      // "Disk full": never raised, the system reports a full disk as 112
    FileWrongStateCode = 102,       // a file in the wrong state: never raised, the guide explains it
    FileNotOpenCode = 103,          // an operation on a file that is not open
    UnknownHandleTypeCode = 105,    // a handle whose type the system cannot tell
    InvalidNumericInputCode = 106,  // "Invalid numeric input": never raised (nothing reads numbers), the
                                    // guide explains it
};

// Windows error codes (winerror.h's ERROR_... of the same meaning), as the system raises them on Windows and
// as the POSIX file layer maps errno values to them.
enum SystemErrorCode : int {
    FileNotFoundCode = 2,      // "The specified file was not found"
    PathNotFoundCode = 3,      // "Invalid file name - PATH"; also a path longer than the limit
    TooManyOpenFilesCode = 4,  // "Too many open files"
    AccessDeniedCode = 5,      // "File access denied"; also not a regular file: a folder, device, FIFO
                               // or socket
    InvalidHandleCode = 6,     // the file was lost during the run (its drive went away)
    NotEnoughMemoryCode = 8,
    NotSameDeviceCode = 17,
    WriteProtectCode = 19,      // a read-only disk or folder
    WriteFaultCode = 29,        // a write that wrote nothing
    GeneralFailureCode = 31,    // a device attached to the system is not functioning
    SharingViolationCode = 32,  // another program has the file, or put another file in its place
    NotSupportedCode = 50,
    DeviceNotExistCode = 55,
    FileExistsCode = 80,  // a new file's name is taken
    InvalidParameterCode = 87,
    BrokenPipeCode = 109,
    DiskFullCode = 112,
    InvalidNameCode = 123,    // a name Windows would change (a dot or blank at its end) or refuses
    AlreadyExistsCode = 183,  // a rename's new name is taken: the backup exists already
    FileTooLargeCode = 223,
    StoppedOnLinkCode = 681,           // ERROR_STOPPED_ON_SYMLINK: a report to convert in place is a link, and its
                                       // target is not to be followed
    IoDeviceCode = 1117,               // the disk or drive could not be read or written
    CancelledCode = 1223,              // the run was interrupted (amconv: a signal, Ctrl+C)
    InvalidOwnerCode = 1307,           // a new file cannot be given the owner of the file it is made from
    CannotResolveFileNameCode = 1921,  // a loop of links
};

#endif
