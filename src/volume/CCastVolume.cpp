/*
 * Fills the profile slots of a new volume and converts a point's two profile dimensions to and
 * from one 32-bit tag. The tag keeps the height in its low 16 bits and the half width in its high
 * 16 bits, both in thousandths, so the packer and the two getters must change together.
 */
#include "volume/CCastVolume.h"

#include <cmath>

CCastVolume::CCastVolume() : m_vProfiles(ProfileSlotCount)
{
    // The vector already has its full size, so slots can be indexed. The load result is ignored: a
    // failed load does not stop construction.
    for (int slot = 0; slot < ProfileSlotCount; ++slot)
        LoadProfileResource(ProfileResourceIds[slot], m_vProfiles[slot]);
}

CCastVolume::~CCastVolume() = default;

float CCastVolume::GetTagHeight(int32_t tag)
{
    return static_cast<float>(static_cast<uint32_t>(tag) & 0xFFFFu) * 0.001f;
}

float CCastVolume::GetTagHalfWidth(int32_t tag)
{
    // Shifting as unsigned brings in no sign bits when the tag is negative. Tag 0x01F405DC gives
    // 500, so 0.5; its low half is 1500, a height of 1.5.
    return static_cast<float>((static_cast<uint32_t>(tag) >> 16) & 0xFFFFu) * 0.001f;
}

int32_t CCastVolume::PackProfileValues(float height, float halfWidth)
{
    auto pack = [](float value) -> uint32_t {
        // Rounding keeps 0.29f at 290; truncation would give 289.
        const double scaled = std::round(static_cast<double>(value) * 1000.0);
        // The negated test also sends NaN to 0, before the cast.
        if (!(scaled > 0.0))
            return 0u;
        // Clamping keeps a large height out of the half width's bits: 70.0 reads back as 65.535.
        return scaled >= 65535.0 ? 65535u : static_cast<uint32_t>(scaled);
    };
    return static_cast<int32_t>(pack(height) | (pack(halfWidth) << 16));
}

int CCastVolume::LoadProfileResource(int, CObjPtCloud&) { return castFailed; }

int CCastVolume::SweepProfileAlongCurve(CObjPtCloud&, CObjTriMesh& mesh, float)
{
    mesh.Clear();
    return castOk;
}

int CCastVolume::BuildSweptSolid(CObjPtCloud&, std::vector<float>&, CObjTriMesh& mesh)
{
    mesh.Clear();
    return castOk;
}

void CCastVolume::BuildFinishLineSolidAlongGuide(CObjPtCloud&, CObjTriMesh&) {}

int CCastVolume::PrepareSweptCurve(CObjPtCloud&, const std::vector<float>&) { return castFailed; }

void CCastVolume::BuildFramesWithEndCaps(int, CObjPtCloud&, std::vector<float>&) {}

int CCastVolume::MeshSweptProfile(CObjTriMesh& mesh)
{
    mesh.Clear();
    return castFailed;
}

void CCastVolume::BuildTriangleProfile(float, float, float, CObjPtCloud&) {}
