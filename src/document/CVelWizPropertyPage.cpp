/*
 * Plans and plays camera moves between two view states. PlanViewAnimation fills keyFrames with
 * optional hold frames, the frames between and the target, then StartTimer locks navigation and
 * starts the timer that calls OnAnimationTimer. ShowKeyFrame puts a frame chosen by its caller
 * into the view through ApplyFrame, and an index past the end finishes the run. StopAnimation ends
 * the timer and releases the lock; StartTimer and the destructor both go through it.
 */
#include "document/CVelWizPropertyPage.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAQTrafo.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CStorableVP.h"
#include "platform/Services.h"

namespace {

constexpr double kPi = 3.1415927;
// Below these differences a viewpoint counts as reached: no frames between.
constexpr float kSameDistance = 0.5f;

void Copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// v turned by the column-major rotation matrix.
void Rotate(const double r[9], const float v[3], float out[3])
{
    for (int row = 0; row < 3; ++row)
        out[row] = static_cast<float>(r[row] * v[0] + r[row + 3] * v[1] + r[row + 6] * v[2]);
}

}   // namespace

CVelWizPropertyPage::CVelWizPropertyPage(int templateId) : m_nTemplateId(templateId) { animatedView = m_pView; }

// The timer callback holds a plain pointer to this page, so the timer must end before the page
// does. The animated view must still exist here unless animatedView is null.
CVelWizPropertyPage::~CVelWizPropertyPage() { StopAnimation(); }

void CVelWizPropertyPage::OnPageHook() {}
void CVelWizPropertyPage::OnAnimationFinished() {}
void CVelWizPropertyPage::OnAnimationTimer() {}
void CVelWizPropertyPage::OnObjectPicked(CORVAObject*, int, int, const float*, int) {}
void CVelWizPropertyPage::Draw() {}

bool CVelWizPropertyPage::GetViewState(ViewStateRecord& state) const
{
    // The cast also yields null for a null view, so this one test covers both cases.
    auto* camera = dynamic_cast<CViewpointAccess*>(animatedView);
    if (!camera)
        return false;
    CStorableVP vp;
    camera->GetViewpoint(vp);
    state.hold = 0;
    Copy3(vp.m_fRight, state.right);
    Copy3(vp.m_fUp, state.up);
    Copy3(vp.m_fTowardEye, state.towardEye);
    Copy3(vp.m_fViewCenter, state.centre);
    state.sceneRadius = vp.m_fSceneRadius;
    state.zoom = vp.m_fZoom;
    return true;
}

void CVelWizPropertyPage::PlanViewAnimation(const ViewStateRecord* startIn, const ViewStateRecord& target,
                                            int holdCount, int steps)
{
    ViewStateRecord start;
    if (startIn)
        start = *startIn;
    else if (!GetViewState(start))
        return;

    // The rotation that carries the start's axes onto the target's, as a
    // unit quaternion: its vector part is the axis.
    float R[9], t[3];
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // With both origins at zero only the rotation R matters; t is not used, and the view centre is
    // interpolated separately below.
    m_pMathCore->ComputeTransformBetweenFrames(origin, origin, start.right, target.right, start.up, target.up,
                                               start.towardEye, target.towardEye, R, t);
    CORVAQTrafo q;
    q.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], 0.0, 0.0, 0.0);
    double axis[3] = {q.m_dQx, q.m_dQy, q.m_dQz};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    double angle = 0.0;
    // Equal orientations give a zero vector part, which has no direction; any unit axis serves
    // with an angle of 0. The negated test also catches a length that is not a number.
    if (!(length > 0.0)) {
        axis[0] = 1.0;
        axis[1] = axis[2] = 0.0;
    } else {
        for (double& a : axis)
            a /= length;
        // Rounding can push the scalar part slightly past 1, where acos has no result, hence the
        // clamp. A scalar part of -0.7071 gives 270 degrees, which becomes 90 about the reversed
        // axis.
        angle = 2.0 * std::acos(std::clamp(q.m_dQw, -1.0, 1.0));
        // The shorter way round; a half turn about the reversed axis.
        if (angle >= kPi) {
            angle = 2.0 * kPi - angle;
            for (double& a : axis)
                a = -a;
        }
    }

    keyFrames.clear();
    // ShowKeyFrame does not apply frames marked hold, so the view simply rests for holdCount
    // frames.
    ViewStateRecord hold = start;
    hold.hold = 1;
    for (int i = 0; i < holdCount; ++i)
        keyFrames.push_back(hold);

    float dc = 0.0f;
    for (int k = 0; k < 3; ++k)
        dc += (target.centre[k] - start.centre[k]) * (target.centre[k] - start.centre[k]);
    // Any turn at all, however small, still gets frames between. dc is a squared distance, so the
    // limit of 0.5 allows the centres to lie about 0.7 apart.
    const bool arrived = angle == 0.0 && std::fabs(target.sceneRadius - start.sceneRadius) <= kSameDistance &&
                         std::fabs(target.zoom - start.zoom) <= kSameDistance && dc <= kSameDistance;
    if (!arrived && steps >= 2) {
        // Neither end is made here: steps = 4 gives g = 0.25, 0.5 and 0.75. With holdCount = 2 the
        // whole list then has 2 + 3 + 1 = 6 frames.
        for (int i = 1; i < steps; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(steps);
            ViewStateRecord frame;
            frame.hold = 0;
            frame.sceneRadius = start.sceneRadius + g * (target.sceneRadius - start.sceneRadius);
            frame.zoom = start.zoom + g * (target.zoom - start.zoom);
            for (int k = 0; k < 3; ++k)
                frame.centre[k] = start.centre[k] + g * (target.centre[k] - start.centre[k]);
            // The rotation matrix of the axis and the partial angle, made
            // through a unit quaternion.
            CORVAQTrafo turn;
            turn.SetRotationAboutAxis(0.0, 0.0, 0.0, axis[0], axis[1], axis[2], g * angle);
            // Each frame turns the start's axes by its own share of the angle, not the previous
            // frame's axes, so rounding errors do not build up.
            Rotate(turn.m_dR, start.right, frame.right);
            Rotate(turn.m_dR, start.up, frame.up);
            Rotate(turn.m_dR, start.towardEye, frame.towardEye);
            keyFrames.push_back(frame);
        }
    }
    // The target is stored as given, so the run ends on its exact values. Clearing hold makes sure
    // that it is applied.
    ViewStateRecord last = target;
    last.hold = 0;
    keyFrames.push_back(last);
    StartTimer();
}

void CVelWizPropertyPage::StartTimer()
{
    // Ends a run still in progress, so that two timers never drive the same page. It must come
    // before the lock is set, because it releases it.
    StopAnimation();
    nextFrame = 0;
    m_nTimerId = orvena::platform::Timers().StartTimer(AnimationTimerPeriod, [this] { OnAnimationTimer(); });
    if (animatedView)
        animatedView->SetNavigationLock(true);
    m_Start = std::chrono::steady_clock::now();
}

void CVelWizPropertyPage::RestartAnimation()
{
    if (!keyFrames.empty())
        StartTimer();
}

void CVelWizPropertyPage::StopAnimation()
{
    // An id of 0 means that no timer runs, so a repeated call only releases the navigation lock
    // again.
    if (m_nTimerId != 0)
        orvena::platform::Timers().StopTimer(m_nTimerId);
    m_nTimerId = 0;
    if (animatedView)
        animatedView->SetNavigationLock(false);
}

std::chrono::steady_clock::duration CVelWizPropertyPage::Elapsed() const
{
    return std::chrono::steady_clock::now() - m_Start;
}

void CVelWizPropertyPage::ShowKeyFrame(size_t index)
{
    if (keyFrames.empty())
        return;
    if (index >= keyFrames.size()) {
        ApplyFrame(keyFrames.back());
        // Stopping comes before the notification, so a new animation started from
        // OnAnimationFinished is not ended here. The last frame is applied first in case the
        // caller's index skipped it.
        StopAnimation();
        OnAnimationFinished();
        return;
    }
    if (keyFrames[index].hold == 0)
        ApplyFrame(keyFrames[index]);
}

void CVelWizPropertyPage::ApplyFrame(const ViewStateRecord& frame)
{
    auto* camera = dynamic_cast<CViewpointAccess*>(animatedView);
    if (!camera)
        return;
    CStorableVP vp;
    Copy3(frame.right, vp.m_fRight);
    Copy3(frame.up, vp.m_fUp);
    Copy3(frame.towardEye, vp.m_fTowardEye);
    Copy3(frame.centre, vp.m_fViewCenter);
    // The rotation centre follows the view centre, so the view afterwards turns about the point it
    // looks at.
    Copy3(frame.centre, vp.m_fRotationCenter);
    vp.m_fSceneRadius = frame.sceneRadius;
    vp.m_fZoom = frame.zoom;
    camera->SetViewpoint(vp);
    animatedView->Redraw();
}
