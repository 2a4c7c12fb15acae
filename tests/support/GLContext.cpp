/*
 * Opens an off-screen OpenGL context through EGL, with no window system, and reads back what was
 * drawn into its pbuffer. The constructor builds display, config, context and surface in that
 * order and makes the context current; a failed step leaves a message in m_error and stops there.
 * Drawing and reading act on whichever context is current on the calling thread, so with several
 * contexts MakeCurrent has to come first. The fixture creates one context before each test and
 * deletes it afterwards.
 */
#include "GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

namespace orvena::test {

namespace {

// One display for the whole test program; initialised on first use and
// never terminated, because contexts of several tests share it.
EGLDisplay SharedDisplay(std::string& error)
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string initError;
    static bool tried = false;
    // A failed attempt is remembered too: later calls return the stored error without trying EGL
    // again.
    if (!tried) {
        tried = true;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay d = EGL_NO_DISPLAY;
        if (getPlatformDisplay)
            d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY)
            initError = "no surfaceless EGL display";
        else if (!eglInitialize(d, &major, &minor))
            initError = "eglInitialize failed";
        else
            display = d;
    }
    error = initError;
    return display;
}

}   // namespace

GLContext::GLContext(int width, int height) : m_width(width), m_height(height)
{
    EGLDisplay display = SharedDisplay(m_error);
    if (display == EGL_NO_DISPLAY)
        return;
    // The API binding is per thread and defaults to OpenGL ES, so it must precede
    // eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        m_error = "OpenGL API not available through EGL";
        return;
    }
    // The sizes are minimums. No alpha is requested, and a surface without alpha bits reads back
    // alpha as 255.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        m_error = "no EGL config with a pbuffer and OpenGL";
        return;
    }
    // SetupOrtho uses the matrix stack, which a core profile does not have.
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        m_error = "eglCreateContext failed";
        return;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
        eglDestroyContext(display, context);
        m_error = "eglCreatePbufferSurface failed";
        return;
    }
    // MakeCurrent reads these members, so they are set before it is called.
    m_display = display;
    m_context = context;
    m_surface = surface;
    if (!MakeCurrent()) {
        eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        // The null context makes the destructor skip what was already destroyed here.
        m_context = m_surface = nullptr;
        m_error = "eglMakeCurrent failed";
        return;
    }
    glViewport(0, 0, width, height);
}

GLContext::~GLContext()
{
    if (!m_context)
        return;
    EGLDisplay display = static_cast<EGLDisplay>(m_display);
    // Only this context is released; another one that is current stays so.
    if (eglGetCurrentContext() == static_cast<EGLContext>(m_context))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, static_cast<EGLSurface>(m_surface));
    eglDestroyContext(display, static_cast<EGLContext>(m_context));
}

bool GLContext::MakeCurrent()
{
    if (!m_display)
        return false;
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), static_cast<EGLSurface>(m_surface),
                          static_cast<EGLSurface>(m_surface), static_cast<EGLContext>(m_context)) == EGL_TRUE;
}

std::array<uint8_t, 4> GLContext::ReadPixel(int x, int y) const
{
    std::array<uint8_t, 4> rgba{};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Rows run from the bottom up: pixel (x, y) is depth[y * m_width + x], and its colour starts at
// four times that index. With width 64, pixel (3, 2) is depth[131] and colour[524]. Depth is
// scaled to the full 32 bits, so a cleared pixel gives 0xFFFFFFFF.
GLFrame GLContext::ReadFrame() const
{
    const size_t pixels = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    GLFrame frame{std::vector<uint8_t>(pixels * 4), std::vector<uint32_t>(pixels)};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, frame.colour.data());
    glReadPixels(0, 0, m_width, m_height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, frame.depth.data());
    return frame;
}

void GLContext::SetupOrtho(double x0, double x1, double y0, double y1) const
{
    glViewport(0, 0, m_width, m_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Larger z is nearer: z = 100 maps to depth 0, z = 0 to 0.5 and z = -100 to 1.
    glOrtho(x0, x1, y0, y1, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLTest::SetUp()
{
    m_gl = new GLContext(kSize, kSize);
    if (!m_gl->IsValid()) {
        // Copied because the context is deleted before the message is printed.
        std::string why = m_gl->Error();
        delete m_gl;
        // GoogleTest runs TearDown even after a fatal failure in SetUp; deleting null there does
        // nothing.
        m_gl = nullptr;
        GTEST_FAIL() << "no headless OpenGL context: " << why;
    }
}

void GLTest::TearDown()
{
    delete m_gl;
    m_gl = nullptr;
}

}   // namespace orvena::test
