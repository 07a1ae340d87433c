// The four-wall box through OSMesa's llvmpipe, drawn in a child process per thread setting.
#include "LlvmpipePeer.h"

#include "FourWallScene.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using namespace fourwalls;

// What the parent sends: a frame with either filter, or the question whether the last
// frame covered the view. Every answer is one double.
constexpr char NearestFrame = 'n', LinearFrame = 'l', Coverage = 'c';

bool writeAll(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = write(fd, p, size);
        if (written <= 0) return false;
        p += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool readAll(int fd, void* bytes, size_t size) {
    char* p = static_cast<char*>(bytes);
    while (size > 0) {
        const ssize_t got = read(fd, p, size);
        if (got <= 0) return false;
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// The box in an OSMesa context of the camera's 640 x 480 5-6-5 frame, with the same
// view: 90 degrees across, the camera's aspect, turned about the up axis.
class GlBox {
public:
    bool make() {
        m_context = OSMesaCreateContextExt(OSMESA_RGB_565, 0, 0, 0, nullptr);
        if (!m_context || !OSMesaMakeCurrent(m_context, m_pixels.data(), GL_UNSIGNED_SHORT_5_6_5, Width, Height))
            return false;
        glViewport(0, 0, Width, Height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The camera's view window: half-width d, half-height d x 239 / 319 at distance d.
        const double halfHeight = (Height / 2 - 1) / double(Width / 2 - 1);
        glFrustum(-1, 1, -halfHeight, halfHeight, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-90, 1, 0, 0);  // z up and y ahead, as GL's y up and -z ahead
        glRotatef(TurnDegrees, 0, 0, 1);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glGenTextures(Walls, m_textures);
        for (int k = 0; k < Walls; ++k) {
            const std::vector<uint16_t> texels = makeTexture(k + 1);
            glBindTexture(GL_TEXTURE_2D, m_textures[k]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TextureSize, TextureSize, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                         texels.data());
        }
        return glGetError() == GL_NO_ERROR;
    }
    ~GlBox() {
        if (m_context) OSMesaDestroyContext(m_context);
    }

    void draw(GLint filter) {
        for (int k = 0; k < Walls; ++k) {
            glBindTexture(GL_TEXTURE_2D, m_textures[k]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glBegin(GL_QUADS);
            for (int c = 0; c < Corners; ++c) {
                // The corner's texel, at its centre.
                glTexCoord2f((CornerTexels[c][0] + 0.5f) / TextureSize, (CornerTexels[c][1] + 0.5f) / TextureSize);
                glVertex3f(WallCorners[k][c].x, WallCorners[k][c].y, WallCorners[k][c].z);
            }
            glEnd();
        }
        glFinish();
    }
    bool covered() const { return coversView(m_pixels.data()); }

    void clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

private:
    OSMesaContext m_context = nullptr;
    std::vector<uint16_t> m_pixels = std::vector<uint16_t>(static_cast<size_t>(Width) * Height);
    GLuint m_textures[Walls] = {};
};

// The child closes every descriptor it inherited but the standard ones and its own two
// pipe ends: a copy of another peer's command pipe would keep that peer's child waiting
// for a command after the parent has closed the pipe, and the parent waiting for it.
void keepOnly(int a, int b) {
    const unsigned low = static_cast<unsigned>(std::min(a, b)), high = static_cast<unsigned>(std::max(a, b));
    close_range(3, low - 1, 0);
    close_range(low + 1, high - 1, 0);
    close_range(high + 1, ~0U, 0);
}

// The child: the box, then one answer per command until the parent closes the pipe.
[[noreturn]] void serve(LlvmpipePeer::Threads threads, int commands, int answers) {
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    if (threads == LlvmpipePeer::Threads::OneThread) {
        setenv("LP_NUM_THREADS", "0", 1);
    } else {
        unsetenv("LP_NUM_THREADS");
        cpu_set_t all;
        CPU_ZERO(&all);
        for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_CONF) && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &all);
        sched_setaffinity(0, sizeof all, &all);
    }
    GlBox box;
    double answer = box.make() ? 1.0 : -1.0;
    if (answer > 0) {
        box.clear();
        box.draw(GL_NEAREST);  // the first frames build llvmpipe's shaders
        box.draw(GL_LINEAR);
    }
    char command = 0;
    while (writeAll(answers, &answer, sizeof answer) && readAll(commands, &command, 1)) {
        if (command == Coverage) {
            answer = box.covered() ? 1.0 : 0.0;
            continue;
        }
        box.clear();  // not timed: the camera's frame does not clear either
        const auto start = std::chrono::steady_clock::now();
        box.draw(command == LinearFrame ? GL_LINEAR : GL_NEAREST);
        answer = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    _exit(0);
}

}  // namespace

LlvmpipePeer::LlvmpipePeer(Threads threads) {
    int down[2], up[2];
    if (pipe(down) != 0) return;
    if (pipe(up) != 0) {
        close(down[0]);
        close(down[1]);
        return;
    }
    m_child = fork();
    if (m_child == 0) {
        keepOnly(down[0], up[1]);
        serve(threads, down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    m_commands = down[1];
    m_answers = up[0];
    double ready = -1;
    m_ready = m_child > 0 && readAll(m_answers, &ready, sizeof ready) && ready > 0;
}

LlvmpipePeer::~LlvmpipePeer() {
    if (m_commands >= 0) close(m_commands);
    if (m_answers >= 0) close(m_answers);
    if (m_child > 0) waitpid(m_child, nullptr, 0);
}

double LlvmpipePeer::frame(Sampling sampling) {
    const char command = sampling == Sampling::Linear ? LinearFrame : NearestFrame;
    double seconds = -1;
    if (!m_ready || !writeAll(m_commands, &command, 1) || !readAll(m_answers, &seconds, sizeof seconds)) return -1;
    return seconds;
}

bool LlvmpipePeer::coversView() {
    double covered = 0;
    return m_ready && writeAll(m_commands, &Coverage, 1) && readAll(m_answers, &covered, sizeof covered) && covered > 0;
}
