#pragma once
// The falloff rules of the lingual band's wheel adjustments: which profile
// points a width or angle change reaches and how strongly, and the factors
// by which a segment drag cuts a gap into the band.

#include <array>
#include <vector>

namespace telcrown {

struct BandNeighbour {
    int offset;
    float weight;
};

// The offsets 0, +1, -1, ..., +10, -10 with their cubic weights (1 at 0, 0
// at plus and minus 10).
const std::array<BandNeighbour, 21>& BandNeighbours();

// index modulo count, also for indices far below 0 (profiles shorter than
// the reach of the falloff).
int CyclicIndex(int index, int count);

// The change cut so that value + change stays within [low, high]: first cut
// down to high, then raised to low.
float CutChange(float value, float change, float low, float high);

// The width factor per profile point for a gap dragged `length` (signed:
// positive forward) from point `start` along the closed profile whose
// segment i runs from point i to point i + 1 with length segments[i]. Points
// of the run get 0, the nine beyond each end a smooth rise. When the length
// reaches the whole loop every factor is 0 and `loopLength` receives the
// loop's length, else it is 0.
std::vector<float> SegmentGapFactors(const std::vector<float>& segments, int start, float length, float& loopLength);

}   // namespace telcrown
