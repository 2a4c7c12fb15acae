#include "ToolTestSupport.h"

namespace orvena::test {

void RecordingView::LookDownZ(float cx, float cy, float half, int width, int height)
{
    // Orthographic: x from cx - half to cx + half over the width; y likewise
    // over the height with the same scale; eye looking down -z.
    const double sx = 1.0 / half;
    const double sy = sx * width / height;
    const double projection[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
    const double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -cx, -cy, 0, 1};
    const int viewport[4] = {0, 0, width, height};
    // The client size is the camera's window size, which the matrices leave alone.
    GetOpenGL().SetSceneSize(0.0f, width, height);
    SetCamera(modelview, projection, viewport);
}

}   // namespace orvena::test
