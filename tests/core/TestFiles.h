#ifndef JAROKONV_TEST_FILES_H
#define JAROKONV_TEST_FILES_H

#include "NativeString.h"
#include "ProgressSink.h"

#include <functional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it at the end of a test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const NativeString& Path() const { return path_; }
    // The full path of `name` inside the folder.
    NativeString File(const NativeString& name) const;

private:
    NativeString path_;
};

void WriteBytes(const NativeString& path, const std::string& bytes);
std::string ReadBytes(const NativeString& path);
bool FileExists(const NativeString& path);
bool CreateFolder(const NativeString& path);
// The names in a folder, sorted.
std::vector<NativeString> FolderContents(const NativeString& folder);

// Records what a run reports. `onMaximum` and `onEvents`, when set, run inside SetMaximum (after the
// input is open, before the output is created) and inside every ProcessPendingEvents: there a test plays
// another program at an exact step of the run.
class RecordingSink : public ProgressSink {
public:
    void SetMaximum(int maximum) override
    {
        maxima.push_back(maximum);
        if (onMaximum)
            onMaximum();
    }
    void SetPosition(int position) override { positions.push_back(position); }
    void ProcessPendingEvents() override
    {
        ++eventCalls;
        if (onEvents)
            onEvents();
    }

    std::vector<int> maxima;
    std::vector<int> positions;
    long long eventCalls = 0;
    std::function<void()> onMaximum;
    std::function<void()> onEvents;
};

#endif
