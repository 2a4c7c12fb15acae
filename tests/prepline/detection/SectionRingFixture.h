#pragma once
// Hand-made inputs of the sectional inlay tracker: a ring of vertical
// section slices at stations around a circle about the z axis, each in its
// own frame (local x outward from the station, y up, z along the tangent),
// with a small vertical section and candidates given in model coordinates,
// and level slices whose candidates stay in model coordinates.

#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/detection/CORVAPLTrackingInlay2.h"

namespace orvena::test {

constexpr float RingRadius = 5.0f;
constexpr float RingPi = 3.14159265f;

inline CORVAPt PointAt(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = 1.0f;
    return p;
}

// The model point at station `station` (fractions allowed) of n, `out`
// outward from the circle and at height `height`.
inline CORVAPt RingPoint(float station, int n, float out, float height)
{
    const float a = 2.0f * RingPi * station / static_cast<float>(n);
    return PointAt((RingRadius + out) * std::cos(a), (RingRadius + out) * std::sin(a), height);
}

// The unit tangent of the circle at the station, in the direction of
// increasing station.
inline void RingTangent(float station, int n, float* t)
{
    const float a = 2.0f * RingPi * station / static_cast<float>(n);
    t[0] = -std::sin(a);
    t[1] = std::cos(a);
    t[2] = 0.0f;
}

inline std::vector<CORVAPLInlaySlice> SectionRing(int n)
{
    std::vector<CORVAPLInlaySlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        const float a = 2.0f * RingPi * static_cast<float>(i) / static_cast<float>(n);
        const float c = std::cos(a), sn = std::sin(a);
        const float rotation[9] = {c, sn, 0.0f, 0.0f, 0.0f, 1.0f, sn, -c, 0.0f};
        for (int k = 0; k < 9; ++k)
            s.Rotation[k] = rotation[k];
        s.Translation[0] = -RingRadius;
        s.Translation[1] = 0.0f;
        s.Translation[2] = 0.0f;
        s.Section = std::make_unique<CObjPtCloud>();
        for (int x = -2; x <= 2; ++x)
            for (int y = 0; y <= 3; ++y)
                s.Section->AddPoint(PointAt(0.5f * static_cast<float>(x), 0.5f * static_cast<float>(y), 0.0f));
        s.Candidates = std::make_unique<CObjPtCloud>();
    }
    return slices;
}

inline void AddCandidate(CORVAPLInlaySlice& slice, const CORVAPt& p, int kind)
{
    if (!slice.Candidates)
        slice.Candidates = std::make_unique<CObjPtCloud>();
    slice.Candidates->AddPoint(p);
    slice.CandidateKinds.push_back(kind);
}

// Level slices at the heights 0.2, 0.4, ... (count of them), without candidates.
inline std::vector<CORVAPLInlaySlice> LevelSlices(int count)
{
    std::vector<CORVAPLInlaySlice> levels(static_cast<size_t>(count));
    for (CORVAPLInlaySlice& level : levels) {
        level.Candidates = std::make_unique<CObjPtCloud>();
        for (float& r : level.Rotation)
            r = 0.0f;
    }
    return levels;
}

inline float LevelHeight(int level) { return 0.2f * static_cast<float>(level + 1); }

// A part made by hand, its points in order from slice `id` on.
inline std::unique_ptr<SharedTrackPart> HandPart(int kind, int id, float value, const std::vector<CORVAPt>& points)
{
    auto part = std::make_unique<SharedTrackPart>();
    part->kind = kind;
    part->id = id;
    part->value = value;
    auto cloud = std::make_unique<CObjPtCloud>();
    for (const CORVAPt& p : points)
        cloud->AddPoint(p);
    part->cloud = std::move(cloud);
    return part;
}

inline LinkedTypeRun TypeRun(int from, int to, int count, int type, int pre, int post)
{
    LinkedTypeRun run;
    run.from = from;
    run.to = to;
    run.count = count;
    run.type = type;
    run.pre = pre;
    run.post = post;
    return run;
}

}   // namespace orvena::test
