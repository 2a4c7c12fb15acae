#pragma once
// Base of wizard pages that work on the 3D view: an interaction element that
// moves the view smoothly from one viewpoint to another through a list of
// key frames, played on a 10 ms timer. Subclasses map the elapsed time to a
// key frame in OnAnimationTimer and call ShowKeyFrame with it; the page
// itself (its window) belongs to the subclass. The program creates no such
// page yet.
//
// The camera is read and set through the view's viewpoint record
// (CViewpointAccess); a view without one cannot be animated.

#include <chrono>
#include <cstdint>
#include <vector>

#include "objects/document/CORVAInteractionElement.h"

// One key frame of a view animation (60 bytes as the page keeps them).
struct ViewStateRecord {
    // 1: a frame that shows nothing new; 0: a frame to apply.
    int32_t hold = 0;
    float right[3] = {1.0f, 0.0f, 0.0f};
    float up[3] = {0.0f, 1.0f, 0.0f};
    float towardEye[3] = {0.0f, 0.0f, 1.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float sceneRadius = 1.0f;
    float zoom = 1.0f;
};

class CVelWizPropertyPage : public CORVAInteractionElement {
public:
    static constexpr int AnimationTimerPeriod = 10;   // ms

    explicit CVelWizPropertyPage(int templateId);
    ~CVelWizPropertyPage() override;

    int GetTemplateId() const { return m_nTemplateId; }

    // ---- its own hooks, after the page's ----
    // An empty hook nothing calls.
    virtual void OnPageHook();
    // The animation has shown its last frame.
    virtual void OnAnimationFinished();
    // A tick of the animation timer; subclasses show the frame due now.
    virtual void OnAnimationTimer();

    // The page draws nothing and ignores picks.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    // The animated view's camera; false when it has none.
    bool GetViewState(ViewStateRecord& state) const;
    // Key frames from the start (the view's state when null) to the target:
    // the start `holdCount` times as hold frames, then `steps - 1`
    // intermediate frames turning about one axis and interpolating centre,
    // radius and zoom, then the target. Starts the timer.
    void PlanViewAnimation(const ViewStateRecord* start, const ViewStateRecord& target, int holdCount, int steps);
    // Plays the existing key frames again from the first.
    void RestartAnimation();
    // Stops the timer and frees the view's navigation.
    void StopAnimation();
    // Applies frame i (a hold frame changes nothing); past the end: the last
    // frame, then the animation stops and OnAnimationFinished runs.
    void ShowKeyFrame(size_t index);
    // Time since the animation started.
    std::chrono::steady_clock::duration Elapsed() const;
    bool IsAnimating() const { return m_nTimerId != 0; }

    // The view the page animates (set by the subclass; defaults to the main view).
    CORVAView* animatedView = nullptr;
    std::vector<ViewStateRecord> keyFrames;
    size_t nextFrame = 0;

private:
    void ApplyFrame(const ViewStateRecord& frame);
    void StartTimer();

    int m_nTemplateId;
    int m_nTimerId = 0;
    std::chrono::steady_clock::time_point m_Start{};
};
