// Creating the output folder and replacing files in it safely.
#include "tools/OutputFolder.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// false with errno set when not every byte could be written.
bool writeAll(int file, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    // write may accept only part of the data, so each pass resumes at bytes + done. A size of 0
    // skips the loop and counts as success.
    while (done < size) {
        const ssize_t wrote = write(file, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        if (wrote == 0) {
            // A return of zero does not set errno, and the caller builds its message from it.
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

OutputFolder::OutputFolder(const std::string& path) : m_path(path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // An existing path that is not a directory is turned into an error here, so both failures
    // share one message.
    if (!error && !std::filesystem::is_directory(path, error)) error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        m_message = path + ": " + error.message();
        return;
    }
    m_valid = true;
}

// Reads errno, so it must run before any other call can change it. The constant 0 lets callers
// return its result directly.
int OutputFolder::fail(const std::string& what) {
    m_message = what + ": " + std::strerror(errno);
    return 0;
}

int OutputFolder::writeFile(const std::string& name, const void* data, std::size_t size) {
    assert(!name.empty() && name.find('/') == std::string::npos);
    const std::string target = m_path + "/" + name;
    // For "a.jpg" this is ".a.jpg.tmp" in the same folder, which keeps the later rename within one
    // directory.
    const std::string temporary = m_path + "/." + name + ".tmp";
    // A leftover temporary from an interrupted run is removed, never followed.
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) return fail(temporary);
    // O_EXCL makes the open fail if the name has reappeared since the unlink, instead of writing
    // into that file.
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0) return fail(temporary);
    if (!writeAll(file, data, size)) {
        // The message is recorded before close and unlink, which may overwrite errno.
        fail(temporary);
        close(file);
        unlink(temporary.c_str());
        return 0;
    }
    // close can report a delayed write error, so the target is replaced only after it succeeds.
    if (close(file) != 0) {
        fail(temporary);
        unlink(temporary.c_str());
        return 0;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        fail(target);
        unlink(temporary.c_str());
        return 0;
    }
    return 1;
}
