#pragma once
// The check of a tool event that changes only the tool's overlay: the view
// that keeps its scene frame paints it without rendering the scene, the
// picture changes, and it is pixel for pixel (colour and depth) what a full
// render of the same state by a view that keeps no frame gives.

#include <gtest/gtest.h>

#include <cstdint>

#include "objects/document/CORVAView.h"
#include "support/GLContext.h"

namespace orvena::test {

// Paints `view` and compares it with a full render of `reference` (same
// camera, same tool); `before` is the picture before the event and becomes
// the new one.
inline void ExpectOverlayPaintAsFullRender(CORVAView& view, CORVAView& reference, const GLContext& gl, GLFrame& before)
{
    const uint64_t renders = view.GetRenderCount(), overlays = view.GetOverlayPaintCount();
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), renders) << "the scene was rendered again";
    EXPECT_EQ(view.GetOverlayPaintCount(), overlays + 1);
    GLFrame overlaid = gl.ReadFrame();
    EXPECT_FALSE(overlaid.colour == before.colour) << "the event shows nothing";
    reference.MarkSceneChanged();
    reference.OnDraw();
    const GLFrame full = gl.ReadFrame();
    EXPECT_TRUE(overlaid.colour == full.colour) << "colour differs from a full render";
    EXPECT_TRUE(overlaid.depth == full.depth) << "depth differs from a full render";
    before = std::move(overlaid);
}

}   // namespace orvena::test
