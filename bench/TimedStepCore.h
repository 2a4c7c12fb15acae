/*
 * Stands between the wizard and another step core, passing every call on with its arguments
 * unchanged and returning that core's answer. The steps that return int run as lambdas through
 * Timed, which adds their duration to the public total, failed steps included, since the code is
 * not looked at. InspectResult goes straight to the core and leaves the total alone. The total
 * grows over the object's whole life, so a caller wanting the time of one step takes the
 * difference of two readings or sets it to zero first.
 */
#pragma once
// The tray wizard's step core with each call's wall time added up, shared by
// the benchmarks that time the wizard's Next (headless and in the window).

#include <chrono>
#include <memory>
#include <vector>

#include "tray/wizard/CKerbixWizardDlg.h"

namespace orvena::bench {

// The embedded core, each call's wall time added up.
class TimedCore final : public IKerbixStepCore {
public:
    // Keeps only a reference: the wrapped core must outlive this object.
    explicit TimedCore(IKerbixStepCore& core) : m_core(core) {}
    double seconds = 0.0;

    int ComputeOptimalDirection(CObjTriMesh& model, CObjTriMesh& result, CObjPtCloud& direction) override
    {
        return Timed([&] { return m_core.ComputeOptimalDirection(model, result, direction); });
    }
    int ComputeBlockOut(CObjTriMesh& model, CObjPtCloud& direction, CObjTriMesh& material, CObjTriMesh& wax) override
    {
        return Timed([&] { return m_core.ComputeBlockOut(model, direction, material, wax); });
    }
    int CheckImplantCylinders(CObjPtCloud& direction, const std::vector<CORVAObject*>& cylinders,
                              std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                              std::vector<std::unique_ptr<CObjTriMesh>>& previews) override
    {
        return Timed([&] { return m_core.CheckImplantCylinders(direction, cylinders, replacements, previews); });
    }
    // The list is non-const here, and the lambda captures it by reference, so changes the core
    // makes to it reach the caller.
    int ReplaceImplantCylinders(std::vector<CORVAObject*>& cylinders,
                                const std::vector<std::unique_ptr<CObjTriMesh>>& replacements) override
    {
        return Timed([&] { return m_core.ReplaceImplantCylinders(cylinders, replacements); });
    }
    int AddImplantCylinders(CObjTriMesh& wax, const std::vector<CORVAObject*>& cylinders, CObjTriMesh& result) override
    {
        return Timed([&] { return m_core.AddImplantCylinders(wax, cylinders, result); });
    }
    int MergeWorkModel(CObjTriMesh& material, CObjTriMesh& wax, CObjTriMesh& result) override
    {
        return Timed([&] { return m_core.MergeWorkModel(material, wax, result); });
    }
    int BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary, const std::vector<CObjPtCloud*>& localCurves,
                         float spacer, float thickness, float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo,
                         CObjPtCloud& innerBorder, CObjPtCloud& outerBorder) override
    {
        return Timed([&] {
            return m_core.BuildInitialTray(workModel, boundary, localCurves, spacer, thickness, localSpacer, tray, noGo,
                                           innerBorder, outerBorder);
        });
    }
    // The outer border comes before the inner one, the reverse of BuildInitialTray; both have the
    // same type, so a swap would still compile.
    int FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                CObjPtCloud& innerBorder, float innerThickness, float innerHeight, float outerSize,
                                CObjTriMesh& result, CObjTriMesh& beadingNoGo) override
    {
        return Timed([&] {
            return m_core.FinishInitialTrayBorder(tray, noGo, outerBorder, innerBorder, innerThickness, innerHeight,
                                                  outerSize, result, beadingNoGo);
        });
    }
    // workModel is a pointer and is handed on as it is, null included.
    int MergeTrayParts(CObjTriMesh* workModel, CObjTriMesh& initialTray, const std::vector<CORVAObject*>& attachments,
                       CObjTriMesh& result) override
    {
        return Timed([&] { return m_core.MergeTrayParts(workModel, initialTray, attachments, result); });
    }
    int AddChannelCylinders(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels) override
    {
        return Timed([&] { return m_core.AddChannelCylinders(tray, channels); });
    }
    // Not timed: the wizard's own inspection of what a step made.
    TrayFlaws InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks) override
    {
        return m_core.InspectResult(mesh, openings, checks);
    }

private:
    // Captures by reference suffice in the callers' lambdas because the call runs here, before
    // Timed returns. Calls of 1.5 s and 0.25 s leave 1.75 in seconds; one that throws adds
    // nothing. The sum is unsynchronised, so timed calls must not overlap across threads.
    template <class Call>
    int Timed(Call call)
    {
        // steady_clock never runs backwards, so a change of the system time cannot distort the
        // sum.
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        // Held in a local so that the clock is read again after the call but before returning.
        const int result = call();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    }
    IKerbixStepCore& m_core;
};

}   // namespace orvena::bench
