/*
 * Builds the cross-section contours as byte blocks and hands them out by type and id. Two outlines
 * come from point tables and the others are computed from angles, but they all end in one layout,
 * a count followed by xyz records, so a reader needs a single decoder. The blocks are made
 * together on the first lookup with the right type, and live in a map that is not changed
 * afterwards. The pointers given to callers lead straight into that map, so nothing may be added
 * to or removed from it later.
 */
#include "volume/booleans/CastVolumeProfiles.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace orvena::volume {
namespace {

// Must equal the number of rows in both tables below: EncodeContour receives a bare pointer and
// trusts this count. It also sizes the computed ellipses, whose step of 3.6 degrees closes the
// circle only with 100 points, so the count and the step have to change together.
constexpr int kContourPoints = 100;

// "Half-Drop" (id 504), (y, z): broad round part at negative z, straight
// flanks from point 50 to 63 and from 80 to 90, round end about (0, 0.43)
// at z = 1; counter-clockwise, enclosed area 2.92.
constexpr float kHalfDropYZ[100][2] = {
    {-0.99309f, -0.29957f}, {-0.98312f, -0.35794f}, {-0.96978f, -0.41562f}, {-0.95190f, -0.47206f},
    {-0.92846f, -0.52641f}, {-0.89899f, -0.57774f}, {-0.86392f, -0.62542f}, {-0.82430f, -0.66941f},
    {-0.78134f, -0.71015f}, {-0.73602f, -0.74826f}, {-0.68908f, -0.78436f}, {-0.63296f, -0.82433f},
    {-0.57504f, -0.86162f}, {-0.51495f, -0.89530f}, {-0.45254f, -0.92446f}, {-0.38797f, -0.94842f},
    {-0.32164f, -0.96703f}, {-0.25412f, -0.98069f}, {-0.18589f, -0.99016f}, {-0.11727f, -0.99633f},
    {-0.04847f, -0.99997f}, {0.02135f, -1.00156f},  {0.09118f, -1.00057f},  {0.16088f, -0.99619f},
    {0.23017f, -0.98756f},  {0.29864f, -0.97391f},  {0.36582f, -0.95485f},  {0.43128f, -0.93055f},
    {0.49486f, -0.90168f},  {0.55664f, -0.86913f},  {0.61690f, -0.83383f},  {0.66738f, -0.80144f},
    {0.71605f, -0.76641f},  {0.76217f, -0.72808f},  {0.80476f, -0.68589f},  {0.84293f, -0.63966f},
    {0.87631f, -0.58985f},  {0.90536f, -0.53740f},  {0.93121f, -0.48328f},  {0.95508f, -0.42826f},
    {0.97800f, -0.37283f},  {0.99599f, -0.32031f},  {1.00602f, -0.26573f},  {1.00602f, -0.21025f},
    {0.99748f, -0.15539f},  {0.98480f, -0.10130f},  {0.97187f, -0.04727f},  {0.96079f, 0.00717f},
    {0.94443f, 0.06256f},   {0.91614f, 0.11295f},   {0.88262f, 0.16014f},   {0.84879f, 0.20850f},
    {0.81497f, 0.25685f},   {0.78114f, 0.30521f},   {0.74732f, 0.35356f},   {0.71349f, 0.40192f},
    {0.67966f, 0.45028f},   {0.64584f, 0.49863f},   {0.61201f, 0.54699f},   {0.57819f, 0.59534f},
    {0.54436f, 0.64370f},   {0.51048f, 0.69203f},   {0.47660f, 0.74037f},   {0.44272f, 0.78870f},
    {0.40108f, 0.84072f},   {0.35344f, 0.88731f},   {0.30043f, 0.92769f},   {0.24254f, 0.96064f},
    {0.18037f, 0.98456f},   {0.11508f, 0.99763f},   {0.04851f, 0.99842f},   {-0.01498f, 0.99089f},
    {-0.07778f, 0.97889f},  {-0.13951f, 0.96225f},  {-0.19974f, 0.94082f},  {-0.25799f, 0.91446f},
    {-0.31371f, 0.88312f},  {-0.36631f, 0.84679f},  {-0.41516f, 0.80557f},  {-0.45962f, 0.75964f},
    {-0.49906f, 0.70934f},  {-0.53296f, 0.66102f},  {-0.56687f, 0.61269f},  {-0.60077f, 0.56437f},
    {-0.63467f, 0.51604f},  {-0.66858f, 0.46771f},  {-0.70248f, 0.41939f},  {-0.73638f, 0.37107f},
    {-0.77028f, 0.32274f},  {-0.80419f, 0.27442f},  {-0.83809f, 0.22609f},  {-0.86988f, 0.17949f},
    {-0.89998f, 0.13179f},  {-0.92764f, 0.08263f},  {-0.95197f, 0.03175f},  {-0.97206f, -0.02095f},
    {-0.98710f, -0.07529f}, {-0.99663f, -0.13087f}, {-1.00054f, -0.18712f}, {-0.99918f, -0.24350f},
};

// Wedge (id 509), (y, z): pentagon with its flat side at y = 0.54 (points 0
// to 34) and its point at y = -1 (point 67); points evenly spread along the
// outline, counter-clockwise, enclosed area 2.15.
constexpr float kWedgeYZ[100][2] = {
    {0.54042f, -1.03717f},  {0.54034f, -0.97579f},  {0.54027f, -0.91440f},  {0.54019f, -0.85302f},
    {0.54011f, -0.79164f},  {0.54004f, -0.73025f},  {0.53996f, -0.66887f},  {0.53988f, -0.60749f},
    {0.53980f, -0.54611f},  {0.53973f, -0.48472f},  {0.53965f, -0.42334f},  {0.53957f, -0.36196f},
    {0.53950f, -0.30057f},  {0.53942f, -0.23919f},  {0.53935f, -0.17780f},  {0.53927f, -0.11642f},
    {0.53919f, -0.05504f},  {0.53912f, 0.00635f},   {0.53904f, 0.06773f},   {0.53897f, 0.12912f},
    {0.53889f, 0.19050f},   {0.53881f, 0.25188f},   {0.53874f, 0.31327f},   {0.53866f, 0.37465f},
    {0.53858f, 0.43603f},   {0.53851f, 0.49741f},   {0.53843f, 0.55880f},   {0.53835f, 0.62018f},
    {0.53827f, 0.68156f},   {0.53820f, 0.74295f},   {0.53812f, 0.80433f},   {0.53804f, 0.86571f},
    {0.53797f, 0.92710f},   {0.53790f, 0.98848f},   {0.53782f, 1.04986f},   {0.52649f, 1.09785f},
    {0.46595f, 1.08631f},   {0.40541f, 1.07477f},   {0.34487f, 1.06322f},   {0.28434f, 1.05168f},
    {0.22380f, 1.04014f},   {0.16353f, 1.02864f},   {0.10326f, 1.01715f},   {0.04299f, 1.00565f},
    {-0.01133f, 0.98254f},  {-0.05584f, 0.94031f},  {-0.10036f, 0.89808f},  {-0.14487f, 0.85585f},
    {-0.18938f, 0.81362f},  {-0.23390f, 0.77139f},  {-0.27841f, 0.72916f},  {-0.32294f, 0.68691f},
    {-0.36747f, 0.64466f},  {-0.41200f, 0.60242f},  {-0.45653f, 0.56017f},  {-0.50106f, 0.51792f},
    {-0.54560f, 0.47567f},  {-0.59013f, 0.43342f},  {-0.63466f, 0.39118f},  {-0.67919f, 0.34893f},
    {-0.72372f, 0.30668f},  {-0.76379f, 0.26255f},  {-0.80385f, 0.21841f},  {-0.84392f, 0.17428f},
    {-0.88398f, 0.13015f},  {-0.92405f, 0.08602f},  {-0.96411f, 0.04188f},  {-1.00418f, -0.00225f},
    {-0.96233f, -0.04639f}, {-0.92048f, -0.09053f}, {-0.87863f, -0.13467f}, {-0.83467f, -0.17751f},
    {-0.79071f, -0.22036f}, {-0.74676f, -0.26320f}, {-0.70280f, -0.30605f}, {-0.65884f, -0.34889f},
    {-0.61488f, -0.39173f}, {-0.57092f, -0.43458f}, {-0.52697f, -0.47742f}, {-0.48301f, -0.52027f},
    {-0.43905f, -0.56311f}, {-0.39509f, -0.60595f}, {-0.35113f, -0.64880f}, {-0.30718f, -0.69164f},
    {-0.26322f, -0.73449f}, {-0.21926f, -0.77733f}, {-0.17530f, -0.82017f}, {-0.13134f, -0.86302f},
    {-0.08739f, -0.90586f}, {-0.04343f, -0.94871f}, {0.00053f, -0.99155f},  {0.05709f, -1.01056f},
    {0.11768f, -1.02179f},  {0.17827f, -1.03301f},  {0.23885f, -1.04423f},  {0.29944f, -1.05545f},
    {0.36003f, -1.06667f},  {0.42062f, -1.07790f},  {0.48120f, -1.08912f},  {0.54050f, -1.09879f},
};

// The resource's bytes: int32 N, then N x (x, y, z) float32, little-endian
// (the only byte order this program is built for).
std::vector<uint8_t> EncodeContour(const float (*yz)[2], int count)
{
    // 100 points give 4 + 12 * 100 = 1204 bytes. The size is fixed here once, and the copies below
    // rely on it without checking.
    std::vector<uint8_t> bytes(4 + 12 * static_cast<size_t>(count));
    // The count is copied through a variable of exactly 32 bits, so that the header stays four
    // bytes wide whatever the width of int.
    const int32_t n = count;
    std::memcpy(bytes.data(), &n, 4);
    // Record k starts at byte 4 + 12 k: point 0 fills bytes 4 to 15, and point 50 starts at byte
    // 604. The order of the table is kept, and with it the counter-clockwise sense of the outline.
    for (int k = 0; k < count; ++k) {
        // The table holds only two coordinates; the leading zero puts the outline in the x = 0
        // plane and shifts the table's columns to y and z.
        const float xyz[3] = {0.0f, yz[k][0], yz[k][1]};
        // Copying bytes avoids writing floats through a cast pointer into a byte buffer, which the
        // language's aliasing rules do not allow.
        std::memcpy(bytes.data() + 4 + 12 * static_cast<size_t>(k), xyz, 12);
    }
    return bytes;
}

// y = yScale cos(theta_k), z = sin(theta_k), theta_k = 90.524 + 3.6 k degrees:
// the circle (yScale 1) and the two ellipses start just past the +z axis.
std::vector<uint8_t> EncodeEllipse(double yScale)
{
    float yz[kContourPoints][2];
    // Point 0 is about (-0.0091 yScale, 1.0000) and point 25, a quarter turn on, about (-1.0000
    // yScale, -0.0091). The last point lies at 446.924 degrees, one step short of the start, so
    // the first point is not repeated and a reader has to close the outline itself.
    for (int k = 0; k < kContourPoints; ++k) {
        const double theta = (90.524 + 3.6 * k) * M_PI / 180.0;
        // Only y is scaled; z keeps its half-height of 1 for every yScale. With 0.5 the outline is
        // 1 wide in y and 2 high in z, with 1.5 it is 3 wide.
        yz[k][0] = static_cast<float>(yScale * std::cos(theta));
        yz[k][1] = static_cast<float>(std::sin(theta));
    }
    return EncodeContour(yz, kContourPoints);
}

// Ids 529 and 530: 50 points (cos t, yScale sin t, 0) at t = 7.2 k degrees,
// counter-clockwise from (1, 0, 0), in the z = 0 plane (the ring builder's
// stop outline and ring cross-section, unlike the swept solids' x = 0 ones).
std::vector<uint8_t> EncodeRingProfile(double yScale)
{
    // Tied to the 7.2 degree step below: 50 * 7.2 = 360. Changing one without the other leaves a
    // gap or makes the outline overlap itself.
    constexpr int kRingPoints = 50;
    std::vector<uint8_t> bytes(4 + 12 * static_cast<size_t>(kRingPoints));
    const int32_t n = kRingPoints;
    std::memcpy(bytes.data(), &n, 4);
    // The last point lies at 352.8 degrees, so here too the start is not repeated. No point falls
    // on 90 degrees, because 90 / 7.2 = 12.5; the highest ones are points 12 and 13, at 0.998
    // yScale, which is 1.098 for id 530.
    for (int k = 0; k < kRingPoints; ++k) {
        const double t = 7.2 * k * M_PI / 180.0;
        const float xyz[3] = {static_cast<float>(std::cos(t)), static_cast<float>(yScale * std::sin(t)), 0.0f};
        std::memcpy(bytes.data() + 4 + 12 * static_cast<size_t>(k), xyz, 12);
    }
    return bytes;
}

// Returns the one shared map from id to encoded block. An id is served only if it has an entry
// here.
const std::map<int, std::vector<uint8_t>>& ContourResources()
{
    // A local static is built on the first call, and the language guarantees that this happens
    // once even when several threads arrive together. Later calls only read it.
    static const std::map<int, std::vector<uint8_t>> resources = {
        {504, EncodeContour(kHalfDropYZ, kContourPoints)},
        {505, EncodeEllipse(1.0)},
        {507, EncodeEllipse(0.5)},
        {508, EncodeEllipse(1.5)},
        {509, EncodeContour(kWedgeYZ, kContourPoints)},
        {529, EncodeRingProfile(1.0)},
        {530, EncodeRingProfile(1.1)},
    };
    return resources;
}

}   // namespace

// Both outputs are written only on success, so after false they still hold what the caller put
// there. The pointers must not be null, as they are written without a test. The caller gets a view
// and must not free it.
bool FindProgramResource(std::string_view type, int id, const uint8_t** data, size_t* size)
{
    // The type is compared exactly, including case, and before the map is touched, so a request
    // for another type does not trigger the encoding.
    if (type != ContourResourceType)
        return false;
    const auto& resources = ContourResources();
    // Uses find rather than the index operator, which would insert an empty block for an unknown
    // id and does not compile on a const map. Id 506, for instance, has no entry and yields false.
    const auto it = resources.find(id);
    if (it == resources.end())
        return false;
    *data = it->second.data();
    *size = it->second.size();
    return true;
}

}   // namespace orvena::volume
