// The four-wall box of camera_bench drawn by Mesa's llvmpipe through OSMesa: the peer the
// camera's frame is compared with. Built only where OSMesa is found.
//
// llvmpipe reads LP_NUM_THREADS once per process, so each thread setting draws in a child
// process of its own, which the benchmark asks for one frame at a time and which reports
// how long the frame took.
#pragma once

#include <sys/types.h>

class LlvmpipePeer {
public:
    // OneThread: LP_NUM_THREADS=0, rasterising on the drawing thread, pinned where the
    // benchmark is. AllCores: llvmpipe's default, one thread per processor, free to run on
    // all of them.
    enum class Threads { OneThread, AllCores };
    enum class Sampling { Nearest, Linear };

    explicit LlvmpipePeer(Threads threads);
    ~LlvmpipePeer();
    LlvmpipePeer(const LlvmpipePeer&) = delete;
    LlvmpipePeer& operator=(const LlvmpipePeer&) = delete;

    // False when the child could not start or could not make its context and textures.
    bool ready() const { return m_ready; }
    // Seconds for one frame of the box (drawn and finished), or a negative number when the
    // child has failed.
    double frame(Sampling sampling);
    // Whether the last frame covered the whole view.
    bool coversView();

private:
    pid_t m_child = -1;
    int m_commands = -1;  // parent to child
    int m_answers = -1;   // child to parent
    bool m_ready = false;
};
