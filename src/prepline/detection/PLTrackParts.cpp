/*
 * Handles partial lines on a ring of slices, where a part may run past slice n - 1 and continue at
 * slice 0. Parts are made from tracked paths, stored in ring order whatever their direction, and
 * joined where a backward part ends at a forward part's start. Afterwards the points of one slice
 * can be collected across the parts, or the parts published as clouds in model coordinates. The
 * functions rely on startSlice, length and points agreeing with each other.
 */
#include "prepline/detection/PLTrackParts.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/CORVAApp.h"
#include "core/CSharedData.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"

bool TrackPartCovers(const TrackPart& part, int s, int n)
{
    // The second test catches parts that wrap: with n = 10, start 8 and length 4, slice 1 is
    // tested as 11, which lies below 12.
    return (part.startSlice <= s && s < part.startSlice + part.length) ||
           (part.startSlice <= n + s && n + s < part.startSlice + part.length);
}

std::unique_ptr<TrackPart> MakeTrackPart(const std::vector<CORVAPt*>& path, float weight, bool reverse, int slice,
                                         int n)
{
    auto part = std::make_unique<TrackPart>();
    part->length = static_cast<int32_t>(path.size());
    part->weight = weight;
    part->reverse = reverse;
    part->points.reserve(path.size());
    if (reverse) {
        part->endSlice = slice;
        // For n = 10, a backward path of 4 points from slice 1 gets start (10 + 1 - 4 + 1) % 10 =
        // 8 and covers slices 8, 9, 0, 1. Adding n keeps the dividend positive.
        part->startSlice = (n + slice - part->length + 1) % n;
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            part->points.push_back(**it);
    } else {
        part->startSlice = slice;
        part->endSlice = (slice + part->length - 1) % n;
        for (const CORVAPt* q : path)
            part->points.push_back(*q);
    }
    return part;
}

void ConnectTrackParts(TrackPartList& parts, int n)
{
    size_t f = 0;
    while (f < parts.size() && !parts[f]->reverse)
        ++f;
    // Without at least one part of each direction there is nothing to join.
    if (f == parts.size() || f == 0)
        return;
    for (size_t k = 0; k < f; ++k) {
        TrackPart& forward = *parts[k];
        if (forward.length == n)
            continue;
        for (size_t l = f; l < parts.size(); ++l) {
            TrackPart& backward = *parts[l];
            if (backward.length == n || backward.endSlice != forward.startSlice)
                continue;
            const CORVAPt& a = backward.points.back();
            const CORVAPt& b = forward.points.front();
            const float d = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
            // The joint slice is in both parts, so it counts once: lengths 4 and 5 join to 8. The
            // distance is squared, so the limit is about 0.003 in length.
            if (d > 0.00001f || backward.length + forward.length - 1 > n)
                continue;
            std::vector<CORVAPt> joined = backward.points;
            // The forward part's first point is skipped because the backward part's last point
            // already stands for that slice.
            joined.insert(joined.end(), forward.points.begin() + 1, forward.points.end());
            forward.points = std::move(joined);
            forward.length = backward.length + forward.length - 1;
            forward.startSlice = backward.startSlice;
            forward.weight += backward.weight;
            // Erasing destroys the backward part, so its values are taken over beforehand and the
            // loop is left at once. Each backward part is thus used at most once, and the forward
            // parts below f keep their indices.
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(l));
            break;
        }
    }
}

std::vector<CORVAPt> CollectPartPoints(const TrackPartList& parts, int i, int n)
{
    const auto order = [](const CORVAPt& l, const CORVAPt& r) {
        return std::tie(l.x, l.y, l.z) < std::tie(r.x, r.y, r.z);
    };
    // The set drops points whose coordinates are exactly equal, as when several parts pass through
    // the same candidate; points that differ slightly both stay.
    std::set<CORVAPt, decltype(order)> points(order);
    for (const auto& part : parts)
        if (TrackPartCovers(*part, i, n)) {
            // For n = 10, a part starting at 8 has its point for slice 1 at index (10 + 1 - 8) %
            // 10 = 3.
            const size_t index = static_cast<size_t>((n + i - part->startSlice) % n);
            if (index < part->points.size())
                points.insert(part->points[index]);
        }
    return {points.begin(), points.end()};
}

float HeightExtent(const std::vector<CORVAPt>& points)
{
    if (points.empty())
        return -1.0f;
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const CORVAPt& a, const CORVAPt& b) { return a.y < b.y; });
    return high->y - low->y;
}

void PublishTrackParts(CORVAApp* app, const TrackPartList& parts, int n,
                       const std::function<void(int slice, const float*& rotation, const float*& translation)>& frameOf)
{
    if (app == nullptr)
        return;
    CSharedData& store = app->m_SharedData;
    // Cleared before the loop, so an empty list leaves no records of an earlier run.
    store.Clear();
    CORVAPtCloudFunc cloudFunc;
    for (const auto& part : parts) {
        auto record = std::make_unique<SharedTrackPart>();
        record->id = part->startSlice;
        record->kind = 1;
        record->value = part->weight;
        auto cloud = std::make_unique<CObjPtCloud>();
        cloud->ReservePoints(part->length);
        for (size_t k = 0; k < part->points.size(); ++k) {
            const int slice = ((part->startSlice + static_cast<int>(k)) % n + n) % n;
            const float* rotation = nullptr;
            const float* translation = nullptr;
            // The callback fills both pointers by reference, and they are used before the next
            // call.
            frameOf(slice, rotation, translation);
            CORVAPt model;
            cloudFunc.TransformPointInverse(part->points[k], model, rotation, translation);
            cloud->AddPoint(model);
        }
        record->cloud = std::move(cloud);
        store.m_vTrackParts.push_back(std::move(record));
    }
}
