// Threshold and subvoxel processing of the image stack: the histogram
// threshold of the working images, the eight corner values of a cell, and the
// processed images (boxes around the cells the threshold surface crosses,
// shifted so that their mid-range meets the threshold, averaged as a running
// mean weighted by the sample counts).
#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/CFloatHistogram.h"
#include "core/CORVAApp.h"
#include "ct/images/CORVACTImage.h"
#include "ct/images/CORVAGrayImage.h"
#include "ct/stack/CObjCTImageStack.h"

// Mode 0 takes the threshold from the middle slice alone; every other mode applies Otsu's method
// to a histogram of sampled slices. Nothing is stored, so each call repeats the whole work,
// including the bitmap export when that is enabled.
float CObjCTImageStack::ComputeGlobalThreshold()
{
    const int bins = m_pApp ? m_pApp->m_nCTHistogramBins : 256;
    const int mode = m_pApp ? m_pApp->m_nCTThresholdMode : 1;
    const int step = m_pApp ? m_pApp->m_nCTThresholdSliceStep : 40;
    const bool exportLayers = m_pApp ? m_pApp->m_nCTExportLayers != 0 : false;
    const bool classMean = m_pApp ? m_pApp->m_nCTOtsuClassMean != 0 : true;
    const int slices = m_nWorkSlices;

    CFloatHistogram histogram;
    histogram.Init(0.0f, 1.0f, bins);
    if (exportLayers)
        for (int i = 0; i < slices; ++i) {
            const CORVACTImage& image = *GetOrgImage(i);
            CORVAGrayImage gray(image.m_nColumns, image.m_nRows);
            const size_t n = image.m_Values.size();
            for (size_t k = 0; k < n; ++k)
                gray.SetPixel(static_cast<int>(k), image.m_Values[k]);
            char name[32];
            std::snprintf(name, sizeof(name), "layer_1_%04d.bmp", i);
            gray.WriteBitmapFile(name);
        }
    if (mode == 0) {
        histogram.AddValues(GetOrgImage(slices / 2)->m_Values);
        return histogram.GetCentreAbovePercent(1);
    }
    // A step of 40 over 100 slices samples slices 0, 40 and 80. A step of 0 or less falls back to
    // the middle slice.
    if (step > 0)
        for (int i = 0; i < slices; i += step)
            histogram.AddValues(GetOrgImage(i)->m_Values);
    else
        histogram.AddValues(GetOrgImage(slices / 2)->m_Values);
    // The refinement setting is static and shared by all histograms, so it is restored right after
    // use.
    const bool previous = CFloatHistogram::GetOtsuRefinement();
    CFloatHistogram::SetOtsuRefinement(classMean);
    const float threshold = histogram.ComputeOtsuThreshold();
    CFloatHistogram::SetOtsuRefinement(previous);
    return threshold;
}

// A negative m_fThreshold means that none is set, and the value is then computed anew on every
// call. Loops should fetch it once, as GetProcessedImage does.
float CObjCTImageStack::GetThreshold() { return m_fThreshold >= 0.0f ? m_fThreshold : ComputeGlobalThreshold(); }

void CObjCTImageStack::SetThreshold(float threshold)
{
    m_fThreshold = threshold;
    // Processed images depend on the threshold, so cached ones would be stale.
    ClearCaches();
}

void CObjCTImageStack::SetSubvoxelParams(int neighbourhood, float factor)
{
    m_nSubvoxelNeighbourhood = neighbourhood;
    m_fCalibrationFactor = factor;
    // Finishing one slice touches the slices from slice - 2n + 1 to slice + 2n - 1, which is 4n -
    // 1 of them: 7 for a neighbourhood of 2. The max keeps room for one record when the
    // neighbourhood is 0.
    m_nCacheSize = std::max(4 * neighbourhood - 1, 1);
    ClearCaches();
}

void CObjCTImageStack::GetSubvoxelParams(int& neighbourhood, float& factor) const
{
    neighbourhood = m_nSubvoxelNeighbourhood;
    factor = m_fCalibrationFactor;
}

// Fills values 0 to 3 from A and 4 to 7 from B, each going round the cell's four corners, as
// differences from the threshold. Corners outside the image count as grey value 0.
void CObjCTImageStack::ComputeCellValues(const CORVACTImage& A, const CORVACTImage& B, int column, int row,
                                         float threshold, float values[8])
{
    static constexpr int dc[4] = {0, 1, 1, 0};
    static constexpr int dr[4] = {0, 0, 1, 1};
    for (int layer = 0; layer < 2; ++layer) {
        const CORVACTImage& image = layer == 0 ? A : B;
        for (int k = 0; k < 4; ++k) {
            const int c = column + dc[k];
            const int r = row + dr[k];
            const bool inside = c >= 0 && r >= 0 && c < image.m_nColumns && r < image.m_nRows;
            const float v = (inside ? image.GetValue(c, r) : 0.0f) - threshold;
            // Keeps each difference at least CellValueMargin away from zero so that its sign is
            // clear. A pixel equal to the threshold goes to the negative side.
            values[4 * layer + k] = v > 0.0f ? std::max(v, CellValueMargin) : std::min(v, -CellValueMargin);
        }
    }
}

void CObjCTImageStack::ComputeCellValues(const CORVACTImage& A, const CORVACTImage& B, int column, int row,
                                         float values[8])
{
    ComputeCellValues(A, B, column, row, GetThreshold(), values);
}

// Finds or creates the record of a slice. A new one starts as a copy of the working image, so
// pixels that no box reaches keep their original value. Unless the caches are held, a later call
// may drop the oldest record and with it the pointer returned here.
CTProcessedImageRecord* CObjCTImageStack::GetWorkImage(int slice)
{
    for (CTProcessedImageRecord& record : m_WorkCache)
        if (record.slice == slice)
            return &record;
    if (!m_bHoldCaches)
        while (!m_WorkCache.empty() && static_cast<int>(m_WorkCache.size()) >= m_nCacheSize)
            m_WorkCache.pop_front();
    // The working image first: building it may drop records of the other cache only.
    const CORVACTImage* working = GetOrgImage(slice);
    m_WorkCache.emplace_back();
    CTProcessedImageRecord& record = m_WorkCache.back();
    record.image->CreateLike(*working);
    record.image->CopyValues(*working);
    record.slice = slice;
    const int n = m_nSubvoxelNeighbourhood;
    // Each h stands for the pair of slices h and h + 1, so the last is m_nWorkSlices - 2. For
    // slice 10 and a neighbourhood of 2 the pairs 8 to 11 are pending, exactly those whose boxes
    // reach slice 10.
    for (int h = std::max(slice - n, 0); h <= std::min(slice + n - 1, m_nWorkSlices - 2); ++h)
        record.pending.push_back(h);
    return &record;
}

// Works off the slice's pending pairs and adds their samples to neighbouring records too, so that
// later calls for those slices have less to do. The returned image belongs to the cache.
CORVACTImage* CObjCTImageStack::GetProcessedImage(int slice)
{
    CTProcessedImageRecord* own = GetWorkImage(slice);
    if (own->pending.empty())
        return own->image.get();
    // A copy, because finished pairs are erased from the record's own list further down.
    const std::vector<int32_t> L = own->pending;

    const int n = m_nSubvoxelNeighbourhood;
    const int C = m_nWorkColumns, R = m_nWorkRows, S = m_nWorkSlices;
    const float T = GetThreshold();
    const float f = m_fCalibrationFactor;
    const int keepLow = std::max(slice - n - 1, 0), keepHigh = std::min(slice + n + 1, S - 1);
    auto outside = [keepLow, keepHigh](const auto& record) {
        return record.slice < keepLow || record.slice > keepHigh;
    };
    m_OrgCache.erase(std::remove_if(m_OrgCache.begin(), m_OrgCache.end(), outside), m_OrgCache.end());
    // A neighbour dropped here loses its partial means, but GetWorkImage later recreates it with
    // the full pending list, so it stays consistent.
    m_WorkCache.erase(std::remove_if(m_WorkCache.begin(), m_WorkCache.end(), outside), m_WorkCache.end());

    // Both caches hold every record this image touches until it is finished,
    // so that the pointers below stay valid; they are trimmed afterwards.
    m_bHoldCaches = true;
    std::vector<const CORVACTImage*> slab;
    std::vector<CTProcessedImageRecord*> targets;
    for (int h : L) {
        const CORVACTImage& A = *GetOrgImage(h);
        const CORVACTImage& B = *GetOrgImage(h + 1);
        // The pair reaches n slices to each side of the gap: h = 5 with n = 2 covers slices 4 to
        // 7.
        const int tlo = std::max(h - n + 1, 0), thi = std::min(h + n, S - 1);
        slab.clear();
        targets.clear();
        for (int t = tlo; t <= thi; ++t) {
            slab.push_back(GetOrgImage(t));
            CTProcessedImageRecord* record = GetWorkImage(t);
            // A record that already received this pair gets a null target, which prevents counting
            // its samples twice. Its slice still takes part in the mid-range.
            const bool pending = std::find(record->pending.begin(), record->pending.end(), h) != record->pending.end();
            targets.push_back(pending ? record : nullptr);
        }
        float values[8];
        for (int c = 0; c + 1 < C; ++c)
            for (int r = 0; r + 1 < R; ++r) {
                ComputeCellValues(A, B, c, r, T, values);
                bool above = true, below = true;
                for (float v : values) {
                    above = above && v > 0.0f;
                    below = below && v < 0.0f;
                }
                // All eight corners lie on one side, so the threshold surface does not cross this
                // cell.
                if (above || below)
                    continue;
                const int c0 = std::max(c - n + 1, 0), c1 = std::min(c + n, C - 1);
                const int r0 = std::max(r - n + 1, 0), r1 = std::min(r + n, R - 1);
                float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
                for (const CORVACTImage* image : slab)
                    for (int x = c0; x <= c1; ++x)
                        for (int y = r0; y <= r1; ++y) {
                            const float w = image->GetValue(x, y);
                            lo = std::min(lo, w);
                            hi = std::max(hi, w);
                        }
                // With T 0.5, lo 0.2 and hi 0.6 the mid-range is 0.4 and U is 0.1, so a pixel of
                // 0.6 becomes 0.7 before the factor is applied.
                const float U = T - (hi + lo) / 2.0f;
                for (size_t i = 0; i < slab.size(); ++i) {
                    CTProcessedImageRecord* record = targets[i];
                    if (!record)
                        continue;
                    CORVACTImage& target = *record->image;
                    for (int x = c0; x <= c1; ++x)
                        for (int y = r0; y <= r1; ++y) {
                            const float v = std::clamp((slab[i]->GetValue(x, y) + U) * f, 0.0f, 1.0f);
                            const size_t index = static_cast<size_t>(y) * C + x;
                            const int m = target.m_Counts[index];
                            // Running mean: a mean of 0.4 from 2 samples and a new 0.7 give (0.8 +
                            // 0.7) / 3 = 0.5. With a count of 0 the first sample replaces the
                            // copied working value entirely.
                            target.m_Values[index] = (static_cast<float>(m) * target.m_Values[index] + v) /
                                                     static_cast<float>(m + 1);
                            target.m_Counts[index] = m + 1;
                        }
                }
            }
    }
    // Strikes the finished pairs from every record they reached. The range of t must match the one
    // above, or a later call would add the same samples again.
    for (int h : L)
        for (int t = std::max(h - n + 1, 0); t <= std::min(h + n, S - 1); ++t) {
            CTProcessedImageRecord* record = GetWorkImage(t);
            auto it = std::find(record->pending.begin(), record->pending.end(), h);
            if (it != record->pending.end())
                record->pending.erase(it);
        }
    m_bHoldCaches = false;
    TrimCaches(slice);
    // Looked up again, since trimming may have invalidated earlier pointers.
    CTProcessedImageRecord* result = GetWorkImage(slice);
    // The pixels were written directly into m_Values, so the image has to be told.
    result->image->ValuesChanged();
    return result->image.get();
}

// Returns the same measure as mode 0 of ComputeGlobalThreshold, but from 20 fixed bins.
float CObjCTImageStack::ShowGreyHistogram(const CORVACTImage& image)
{
    CFloatHistogram histogram;
    histogram.Init(0.0f, 1.0f, 20);
    histogram.AddValues(image.m_Values);
    histogram.ShowWindow("Greyvals");
    return histogram.GetCentreAbovePercent(1);
}

// Halfway between the smallest and largest value, not the mean: 0.2, 0.3 and 0.8 give 0.5. Empty
// input returns 0, as there would be no elements to dereference.
float CObjCTImageStack::MidRange(const std::vector<float>& values)
{
    if (values.empty())
        return 0.0f;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return (*lo + *hi) / 2.0f;
}
