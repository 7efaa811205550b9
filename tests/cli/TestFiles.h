#ifndef JAROKONV_TESTS_TEST_FILES_H
#define JAROKONV_TESTS_TEST_FILES_H

#include <filesystem>
#include <string>
#include <vector>

// A fresh empty folder for one test, removed with everything in it when the test ends.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A path inside the folder, named in UTF-8.
    std::filesystem::path operator/(const std::string& utf8Name) const;

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& file);
// The names in a folder, in UTF-8, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// The path in UTF-8, as a program's argument.
std::string Utf8(const std::filesystem::path& path);

#endif
