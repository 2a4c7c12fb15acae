#pragma once
// A snapshot of the work-piece grid at one path point: the needle contents
// (segment ends only, two 32-bit words per segment, flags dropped) and the
// tool state. Written to and read from the CAM entry file as one record of
// 32-bit little-endian words, or kept in the path object's in-memory buffer
// for backward steps.

#include <cstdint>
#include <vector>

class CORVACAMFile;
class CORVACAMObjGrid;
struct CORVACAMNeedle;

class CORVACAMState {
public:
    CORVACAMState() = default;
    CORVACAMState(const CORVACAMState&) = default;
    CORVACAMState& operator=(const CORVACAMState&) = default;
    virtual ~CORVACAMState() = default;

    void Capture(const CORVACAMObjGrid& grid, int point, int section, int pointInSection);
    void Restore(CORVACAMObjGrid& grid, int& point, int& section, int& pointInSection, int full) const;
    int Read(int entry, CORVACAMFile& file);
    int ReadWithDiagrams(int entry, CORVACAMFile& file, std::vector<float>& zHeight, std::vector<float>& removal,
                         std::vector<float>& loadBottom, std::vector<float>& loadSide);
    int Write(CORVACAMFile& file, const std::vector<float>& zHeight, const std::vector<float>& removal,
              const std::vector<float>& loadBottom, const std::vector<float>& loadSide) const;
    static void PackNeedles(const std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1, int stride,
                            std::vector<uint32_t>& offsets, std::vector<uint32_t>& segments);
    static void UnpackNeedles(std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1, int stride,
                              const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& segments);
    static void LogNeedleStatistics(const std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1,
                                    int stride, float fullLower, float fullUpper, std::vector<int32_t>& runs);

    int32_t m_nPoint = 0;
    int32_t m_nSection = 0;
    int32_t m_nPointInSection = 0;
    float m_fToolRadius = 0.0f;
    float m_fToolPos[3] = {0.0f, 0.0f, 0.0f};
    float m_fAngle = 0.0f;
    // x from, x to, y from, y to, z from, z to (needle indices).
    int32_t m_nRange[6] = {0, 0, 0, 0, 0, 0};
    std::vector<uint32_t> m_vSegmentsYZ, m_vSegmentsZX, m_vSegmentsXY;
    std::vector<uint32_t> m_vOffsetsYZ, m_vOffsetsZX, m_vOffsetsXY;
    // xmin, xmax, ymin, ymax, zmin, zmax; empty while xmin is not below xmax.
    float m_fChangedBox[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
