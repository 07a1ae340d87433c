// The program as a user runs it, on a gallery of four pictures made once per test suite:
// the frame `kelmira render` writes for an events file and options.
#pragma once

#include "tools/Gallery.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class GalleryRender : public testing::Test {
protected:
    // The gallery in a folder of its own, named for the suite and the process.
    static void makeGallery(const std::string& name) {
        root = std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        const std::string gallery = (root / "gallery").string();
        const char* arguments[] = {"gallery", "--synthetic", "4", "--out", gallery.c_str()};
        testing::internal::CaptureStdout();
        ASSERT_EQ(runGalleryCommand(5, const_cast<char**>(arguments)), 0);
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root); }

    // The picture of a 160 x 120 render with these events and options, the program run
    // after the environment settings given; empty when it failed. What it printed on
    // stderr is left in err, its exit status in status.
    std::string frame(const std::string& events, const std::string& options = "", int* status = nullptr,
                      const std::string& environment = "") {
        const std::filesystem::path eventsFile = root / "events.txt", picture = root / "frame.png",
                                    said = root / "err.txt";
        std::ofstream(eventsFile) << events;
        std::filesystem::remove(picture);
        const std::string command = environment + "'" KELMIRA_PROGRAM "' render '" +
                                    (root / "gallery/index.html").string() + "' --width 160 --height 120 --events '" +
                                    eventsFile.string() + "' --out '" + picture.string() + "' " + options +
                                    " >/dev/null 2>'" + said.string() + "'";
        const int result = std::system(command.c_str());
        if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        std::ifstream errors(said);
        err.assign(std::istreambuf_iterator<char>(errors), {});
        std::ifstream bytes(picture, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(bytes), {});
    }

    static inline std::filesystem::path root;
    std::string err;
};
