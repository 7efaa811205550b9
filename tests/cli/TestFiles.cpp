/*
 * Gives each test a fresh, uniquely named empty folder under the system temp folder, deleted with
 * its contents when the TestFolder is destroyed, plus helpers that read, write and list files as
 * raw bytes with names in UTF-8.
 */
#include "TestFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TestFolder::TestFolder()
{
    std::random_device random;
    // Up to 100 random names are tried; create_directory returns false for a name that already
    // exists, so a clash moves on rather than sharing another folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = fs::temp_directory_path() / ("amconv-test-" + std::to_string(random()));
        if (fs::create_directory(path_)) {
            return;
        }
    }
    throw std::runtime_error("cannot create a test folder");
}

TestFolder::~TestFolder()
{
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path TestFolder::operator/(const std::string& utf8Name) const
{
    return path_ / fs::u8path(utf8Name);
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.u8string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().u8string());
    }
    // directory_iterator gives no order, so sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write both leave the stream failed, so one check covers both.
    if (!out) {
        throw std::runtime_error("cannot write " + file.u8string());
    }
}

std::string Utf8(const fs::path& path)
{
    return path.u8string();
}
