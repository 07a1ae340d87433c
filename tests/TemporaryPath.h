// Paths of the tests' scratch files and folders: new names under the system's temporary
// folder, so that tests running side by side, on Linux or under wine, never share one.
#pragma once

#include <filesystem>
#include <random>
#include <string>

inline std::filesystem::path temporaryPath(const std::string& prefix) {
    static std::mt19937_64 names{std::random_device{}()};
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(names()));
}

// A new, empty folder of that name.
inline std::filesystem::path newTemporaryFolder(const std::string& prefix) {
    for (;;) {
        const std::filesystem::path folder = temporaryPath(prefix);
        if (std::filesystem::create_directory(folder)) return folder;
    }
}
