#pragma once
// Fixtures of the tool tests: views that record what tools ask of them, the
// main frame's part that tools reach (three views sharing one current tool,
// the selection highlight), and a document wired to them with the
// program-wide record pointing at it and the main view, as at run time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/testing/TestDoubles.h"

namespace orvena::test {

class RecordingView : public CORVAView {
public:
    struct Zoom {
        float centre[3];
        float rotationCentre[3];
        float size;
    };

    void Redraw() override { ++redraws; }
    void RedrawNow() override { ++immediateRedraws; }
    void SetCursorMode(int mode) override { cursorMode = mode; }
    // No GL context here: the cached frame is only a flag.
    bool CaptureCachedFrame() override
    {
        cachedFrame = true;
        return true;
    }
    void FreeCachedFrame() override { cachedFrame = false; }
    bool HasCachedFrame() const override { return cachedFrame; }
    void SetRotationCenter(const float c[3]) override
    {
        for (int k = 0; k < 3; ++k)
            rotationCentre[k] = c[k];
        ++rotationCentreSets;
    }
    void ZoomToRegion(const float centre[3], const float rotationCentreIn[3], float size) override
    {
        Zoom z{};
        for (int k = 0; k < 3; ++k) {
            z.centre[k] = centre[k];
            z.rotationCentre[k] = rotationCentreIn[k];
        }
        z.size = size;
        zooms.push_back(z);
    }
    void MoveCursorTo(int x, int y) override { cursorMoves.push_back({x, y}); }
    void GetViewParameters(float& radius, float& zoomFactor) const override
    {
        radius = sceneRadius;
        zoomFactor = zoom;
    }
    // An orthographic camera looking down -z onto the square [-half, half]
    // around (cx, cy), depth -100..100, over a width x height viewport.
    void LookDownZ(float cx, float cy, float half, int width, int height);

    int redraws = 0;
    int immediateRedraws = 0;
    int cursorMode = 0;
    bool cachedFrame = false;
    float rotationCentre[3] = {0.0f, 0.0f, 0.0f};
    int rotationCentreSets = 0;
    std::vector<Zoom> zooms;
    // Every pointer move a tool asked for, in client pixels.
    std::vector<std::array<int, 2>> cursorMoves;
    float sceneRadius = 100.0f;
    float zoom = 1.0f;
};

class TestViewSet : public CORVAViewSet {
public:
    void UpdateAllViews(int) override { ++updates; }
    CORVAView* GetActiveView() override { return &views[static_cast<size_t>(active)]; }
    void SetInteractionElement(CORVAInteractionElement* element) override
    {
        for (RecordingView& v : views)
            v.SetInteractionElement(element);
        ++elementChanges;
    }
    void SetSelectedObjects(const std::vector<uint32_t>& ids) override { selected = ids; }
    void SetHiddenObject(int id) override
    {
        for (RecordingView& v : views)
            v.SetHiddenObject(id);
    }

    // The tool all three views route to (they always agree here).
    CORVAInteractionElement* Current() const { return views[0].GetInteractionElement(); }
    RecordingView& Main() { return views[0]; }

    std::array<RecordingView, 3> views;
    int active = 0;
    int updates = 0;
    int elementChanges = 0;
    std::vector<uint32_t> selected;
};

// The recording views, and real views that paint (in the GL context that is
// current): the tools' full redraws reach them as Redraw, their overlay
// redraws as RedrawOverlay, the hidden object as it reaches the main frame's.
class PaintingViewSet : public TestViewSet {
public:
    void UpdateAllViews(int hint) override
    {
        TestViewSet::UpdateAllViews(hint);
        for (CORVAView* v : painting)
            v->Redraw();
    }
    void RedrawOverlays() override
    {
        ++overlayRedraws;
        for (CORVAView* v : painting)
            v->RedrawOverlay();
    }
    void RedrawSceneParts(const float box[6]) override
    {
        ++partRedraws;
        for (CORVAView* v : painting)
            v->RedrawScenePart(box);
    }
    void SetHiddenObject(int id) override
    {
        TestViewSet::SetHiddenObject(id);
        for (CORVAView* v : painting)
            v->SetHiddenObject(id);
    }

    std::vector<CORVAView*> painting;
    int overlayRedraws = 0;
    int partRedraws = 0;
};

// A document with three recording views; tools built while it lives take it
// and the main view from the program-wide record.
struct ToolDocument {
    ToolDocument() { doc.SetViewSet(&views); }
    ~ToolDocument()
    {
        if (m_pLog)
            GetMonitor()->CloseOutputWindow();
        doc.SetViewSet(nullptr);
    }

    // Collects what the program's monitor logs from now on.
    void CaptureLog()
    {
        GetMonitor()->CloseOutputWindow();
        GetMonitor()->OpenOutputWindow();
        m_pLog = services.ui.LastWindow();
    }
    std::string LogText() const { return m_pLog ? m_pLog->text : std::string(); }

    orvena::platform::testing::TestServices services;
    CORVAApp app;
    CORVADoc doc;
    TestViewSet views;
    CORVAAfxObject::ScopedOverride record{&doc, &views.views[0], &app};

private:
    orvena::platform::testing::ScriptedUi::Window* m_pLog = nullptr;
};

}   // namespace orvena::test
