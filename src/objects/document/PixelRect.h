#pragma once

// A rectangle of window pixels (y upward, as OpenGL has them): from
// (left, bottom) inclusive to (right, top) exclusive.
struct PixelRect {
    int left = 0, bottom = 0, right = 0, top = 0;
    int Width() const { return right - left; }
    int Height() const { return top - bottom; }
};
