#pragma once
// A headless OpenGL context for drawing tests: EGL on Mesa's surfaceless
// platform with a pbuffer of the requested size and a compatibility profile,
// so every GL 1.x call works and pixels can be read back. Where no EGL display
// can be had the context is invalid and the test fails.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvena::test {

// Every pixel of a context's buffers: RGBA bytes and depth as unsigned
// integers, bottom row first. Equal frames are equal bit for bit.
struct GLFrame {
    std::vector<uint8_t> colour;
    std::vector<uint32_t> depth;
    bool operator==(const GLFrame&) const = default;
};

class GLContext {
public:
    GLContext(int width, int height);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool IsValid() const { return m_context != nullptr; }
    // Why the context could not be made (empty when valid).
    const std::string& Error() const { return m_error; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    bool MakeCurrent();
    // RGBA of one pixel in window coordinates (origin bottom left).
    std::array<uint8_t, 4> ReadPixel(int x, int y) const;
    // The whole pbuffer, colour and depth.
    GLFrame ReadFrame() const;
    // Sets an orthographic projection that maps the world rectangle
    // [x0, x1] x [y0, y1] (depth -100..100) onto the whole viewport, identity
    // model-view, and clears colour and depth to black / far.
    void SetupOrtho(double x0, double x1, double y0, double y1) const;

private:
    int m_width;
    int m_height;
    void* m_display = nullptr;
    void* m_context = nullptr;
    void* m_surface = nullptr;
    std::string m_error;
};

// Fixture: a current 64 x 64 context, or the test fails.
class GLTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    void SetUp() override;
    void TearDown() override;
    GLContext* m_gl = nullptr;
};

}   // namespace orvena::test
