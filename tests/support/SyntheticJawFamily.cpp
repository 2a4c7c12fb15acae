/*
 * Builds jaw meshes and their reference data from a JawSpec, by meshing an implicit field that is
 * negative inside the body. JawField is set up first, from the arch curve through a distance table
 * to the teeth and the post, and is not changed afterwards. MakeJaw marches a grid over it, pulls
 * the vertices onto its zero level, roughens and smooths the mesh and rotates it into the model's
 * frame. Contour, crown tops, notches, flank and slot are measured on the field in the jaw frame
 * and pass through that same rotation, so they fit the mesh without being searched for in it. The
 * family functions hold specs, not meshes, so a mesh costs time when MakeJaw is called.
 */
#include "support/SyntheticJawFamily.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The zero defaults matter: sums such as the neighbour centre in ProjectAndRelax and the corner
// sums in MarchTetrahedra start from a plain `V3 x;` and would begin with garbage without them.
struct V3 {
    double x = 0.0, y = 0.0, z = 0.0;
};
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, const V3& a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(const V3& a) { return std::sqrt(Dot(a, a)); }
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A uniform value in [-1, 1) from integers (a fixed hash, no library generator).
double Hash(uint64_t a, uint64_t b, uint32_t seed)
{
    // The products wrap in unsigned 64-bit arithmetic, which C++ defines, so a given (a, b, seed)
    // yields the same value on each platform and run. Changing a constant or a shift here changes
    // the teeth, noise and lower edge of the generated jaws.
    uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^
                 (static_cast<uint64_t>(seed) * 0x165667B1u);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 32;
    // The low 24 bits are divided by 2^23 and shifted down by one: 0 gives -1, 0x800000 gives 0
    // and 0xFFFFFF gives just under 1. All these values fit a double exactly.
    return static_cast<double>(h & 0xFFFFFFu) / 8388608.0 - 1.0;
}
double Uniform(uint32_t seed, uint64_t what, double lo, double hi)
{
    // `what` numbers the draw, so two draws under one seed are independent only if their numbers
    // differ; 11, 12, 31 and 100 + k are taken. The result lies in [lo, hi): a hash of -1 gives lo
    // and a hash of 0 the middle.
    return lo + (hi - lo) * 0.5 * (Hash(what, 77u, seed) + 1.0);
}

double SmoothStep(double e0, double e1, double x)
{
    // The edges may be given in falling order, which turns the step round: SmoothStep(10, 3, z) is
    // 0 from z = 10 up and 1 from z = 3 down. Equal edges would divide by zero.
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
// Polynomial smooth minimum of blend width k.
double SMin(double a, double b, double k)
{
    // Where a and b differ by k or more this is the plain minimum. At a == b it lies k/4 lower,
    // for example 0.375 lower for k = 1.5. Lower means further inside, so a blend fills the groove
    // between two bodies with material. k must be positive.
    const double h = std::max(k - std::fabs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k * 0.25;
}
// The distance of a rounded box from its two one-sided distances (each
// negative inside), rounded by r.
double RoundedCorner(double q1, double q2, double r)
{
    // Shifting both distances by r and taking r off again leaves the flat faces where they were
    // and cuts the edge. On a face, q1 = 0 with q2 far inside gives r - r = 0. At the sharp
    // corner, q1 = q2 = 0 gives 0.41 r, so that point now lies outside.
    q1 += r;
    q2 += r;
    return std::hypot(std::max(q1, 0.0), std::max(q2, 0.0)) + std::min(std::max(q1, q2), 0.0) - r;
}

// The ridge's top (the gingiva) and the base's lower edge, in the jaw frame.
constexpr double Gingiva = 20.0;
// RidgeDistance has no lower limit, so the body runs on below this height. It ends here because
// the grid does, and that cut makes the mesh's open border.
constexpr double BaseZ = 0.0;
// A crown reaches its full width this far above the gingiva; the slot
// beside a post runs 5 mm up from there.
constexpr double SlotBottom = 1.3;

// `kind` is cast straight to CrownKind in MakeJaw, so its numbers have to agree with that enum.
// `a` is the half width along t and `b` the half width along n; `top` is a height in the jaw
// frame, not a length.
struct Tooth {
    V3 centre;   // on the centreline at the gingiva height
    V3 t, n;     // along the arch, outwards
    double a = 4.0, b = 4.0, top = 27.0;
    double tip = 0.0;   // lean along t (radians), about the axis n through the root
    int kind = 0;       // 0 molar, 1 premolar, 2 canine, 3 incisor
    int position = 0;   // its place in the arch, 0-13
    bool undercut = true;
};

// `dir` must be a unit vector: PostDistance projects onto it without dividing, and `length` is
// measured along it from `base`, so a tilted post is longer than it is high.
struct Post {
    V3 base, dir;
    double radius = 2.0, length = 10.0;
};

// The jaw as a signed distance field (negative inside), in the jaw frame
// (teeth towards +z, the front towards +y).
class JawField {
public:
    // The order of the steps is binding. The table needs the centreline and the arch's size,
    // placing teeth needs the arc lengths, spacing two crowns already evaluates the whole field
    // and so needs the table, and the post needs the gap and slot tooth that PlaceTeeth found. An
    // edentulous spec skips PlaceTeeth, so slotTooth_ stays -1 and PlacePost leaves without
    // setting a post.
    JawField(const JawSpec& spec) : spec_(spec)
    {
        upper_ = spec.arch == JawArch::Upper;
        A_ = upper_ ? 25.5 : 24.0;
        B_ = upper_ ? 38.0 : 35.0;
        phiMax_ = (upper_ ? 100.0 : 104.0) * Pi / 180.0;
        // The centreline as a polyline with arc lengths.
        constexpr int N = 512;
        // The 513 points stand at equal steps of the angle, not of length. Frame relies on that
        // when it turns a place within a segment back into an angle.
        line_.resize(N + 1);
        length_.assign(N + 1, 0.0);
        for (int i = 0; i <= N; ++i) {
            const double phi = -phiMax_ + 2.0 * phiMax_ * i / N;
            line_[i] = {A_ * std::sin(phi), B_ * std::cos(phi), 0.0};
            if (i > 0)
                length_[i] = length_[i - 1] + std::hypot(line_[i].x - line_[i - 1].x, line_[i].y - line_[i - 1].y);
        }
        // The plane where the upper jaw's palate ends, 0.8 mm in front of the centreline's ends:
        // 38 cos(100°) is about -6.6, so y is about -5.8.
        yBack_ = B_ * std::cos(phiMax_) + 0.8;
        BuildDistanceTable();
        if (spec.dentition != Dentition::Edentulous)
            PlaceTeeth();
        if (spec.post.present)
            PlacePost();
    }

    // Bounds of the body in the jaw frame.
    V3 Low() const { return {-A_ - 13.0, B_ * std::cos(phiMax_) - 13.0, BaseZ}; }
    // The top has to clear everything that stands on the ridge, since MarchTetrahedra forces the
    // grid's upper face to be outside. The highest crown is a canine at 20 + 9 + 0.3 = 29.3 and a
    // post's axis ends at 30 at most, both below 33.
    V3 High() const { return {A_ + 13.0, B_ + 13.0, Gingiva + 13.0}; }

    // The centreline's point, tangent (towards growing arc length) and
    // outward normal at arc length s.
    void Frame(double s, V3& c, V3& t, V3& n) const
    {
        // Values beyond the arch are clamped to its ends. upper_bound finds the first length
        // greater than s, so the wanted segment runs from j - 1 to j; at the very end it finds
        // none, and the limit to the last index then selects the last segment with f = 1.
        s = std::clamp(s, 0.0, length_.back());
        const size_t i =
            std::min<size_t>(static_cast<size_t>(std::upper_bound(length_.begin(), length_.end(), s) - length_.begin()),
                             length_.size() - 1);
        const size_t j = std::max<size_t>(i, 1);
        const double f = (s - length_[j - 1]) / std::max(1e-12, length_[j] - length_[j - 1]);
        c = line_[j - 1] + f * (line_[j] - line_[j - 1]);
        // The tangent comes from the ellipse's derivative at the interpolated angle rather than
        // from the segment's chord, so it turns smoothly along the arch instead of jumping at each
        // of the 513 points.
        const double phi = -phiMax_ + 2.0 * phiMax_ * ((j - 1) + f) / (line_.size() - 1);
        t = {A_ * std::cos(phi), -B_ * std::sin(phi), 0.0};
        t = (1.0 / Norm(t)) * t;
        // Outwards from the arch: -t turned by 90° (the arch runs clockwise
        // seen from above as phi grows).
        n = {-t.y, t.x, 0.0};
        if (Dot(n, c) < 0.0)
            n = -1.0 * n;
    }
    double ArchLength() const { return length_.back(); }
    // The arc length of the middle of arch position k (0-13) and its width
    // along the arch.
    double ArchPosition(int k, double& width) const
    {
        // k must be 0 to 13. The widths add up to 111 and are scaled so that the 14 places fill
        // the arch but for 4 mm at each end. A missing tooth keeps its place, so the others do not
        // move when a gap is made.
        static const double widths[14] = {10, 10, 7, 7, 7.5, 6, 8, 8, 6, 7.5, 7, 7, 10, 10};
        const double sum = std::accumulate(std::begin(widths), std::end(widths), 0.0);
        const double scale = (ArchLength() - 8.0) / sum;
        double start = 4.0;
        for (int i = 0; i < k; ++i)
            start += widths[i] * scale;
        width = widths[k] * scale;
        return start + 0.5 * width;
    }
    // The half width is 10.5 at z = 3 and below and narrows smoothly to 7 at z = 10 and above,
    // which gives the base its flared foot.
    double RidgeHalfWidth(double z) const { return 7.0 + 3.5 * SmoothStep(10.0, 3.0, z); }
    // The outer wall's half width with a steep flank: leaning flankDeg off
    // the axis up to FlankTop, then narrowing to the ridge's.
    static constexpr double FlankTop = 8.5;
    double OuterHalfWidth(double z) const
    {
        if (spec_.flankDeg <= 0.0f)
            return RidgeHalfWidth(z);
        const double lean = std::tan(std::clamp(static_cast<double>(spec_.flankDeg), 0.0, 30.0) * Pi / 180.0);
        // Both branches give 9.0 at FlankTop, so the wall has no step there. With 4° of lean the
        // half width at z = 0 is 9 + 0.07 x 8.5, about 9.6; above FlankTop it narrows to the
        // ridge's 7.0 at z = 13.
        return z < FlankTop ? 9.0 + lean * (FlankTop - z) : 9.0 - 2.0 * SmoothStep(FlankTop, 13.0, z);
    }
    double PalateHeight(double x, double y) const
    {
        // rho2 is 0 in the middle of the arch's ellipse and 1 on the centreline, so the vault's
        // surface lies at 12.0 in the middle and rises to 18.5 at the ridge. Limiting it to 1
        // keeps the root real for points further out.
        const double rho2 = std::min(1.0, (x * x) / (A_ * A_) + (y * y) / (B_ * B_));
        return Gingiva - 1.5 - 6.5 * std::sqrt(1.0 - rho2);
    }
    bool Upper() const { return upper_; }
    double YBack() const { return yBack_; }
    const std::vector<Tooth>& Teeth() const { return teeth_; }
    // Null until PlacePost has really set a post. A spec that asks for one may still end without
    // it, so callers test this pointer and not spec.post.present.
    const Post* PostOf() const { return havePost_ ? &post_ : nullptr; }
    // An index into Teeth(), not an arch position; the two differ as soon as a tooth in front of
    // it is missing.
    int SlotTooth() const { return slotTooth_; }
    double CentrelineDistance(double x, double y) const
    {
        // Bilinear between the four table points around (x, y). The cell index is limited to the
        // last full cell and u, v to 0..1, so a point beyond the table reads the value at its edge
        // instead of memory outside it.
        const double fx = (x - tableX0_) / TableCell, fy = (y - tableY0_) / TableCell;
        const int i = std::clamp(static_cast<int>(std::floor(fx)), 0, tableNx_ - 2);
        const int j = std::clamp(static_cast<int>(std::floor(fy)), 0, tableNy_ - 2);
        const double u = std::clamp(fx - i, 0.0, 1.0), v = std::clamp(fy - j, 0.0, 1.0);
        const auto at = [&](int a, int b) { return table_[static_cast<size_t>(b) * tableNx_ + a]; };
        return (1 - v) * ((1 - u) * at(i, j) + u * at(i + 1, j)) + v * ((1 - u) * at(i, j + 1) + u * at(i + 1, j + 1));
    }

    double ToothDistance(const Tooth& tooth, const V3& p) const
    {
        const V3 d = p - tooth.centre;
        // w is the height above the root point, 6 mm below the gingiva, about which a leaning
        // tooth turns. For a positive tip the crown's axis lies at u = w tan(tip), so it leans
        // towards +t: at 10° by 1.06 mm at the gingiva, where w = 6, and by more further up.
        double u = Dot(d, tooth.t), v = Dot(d, tooth.n), w = p.z - (Gingiva - 6.0);
        if (tooth.tip != 0.0) {
            const double c = std::cos(tooth.tip), s = std::sin(tooth.tip);
            const double u2 = c * u - s * w, w2 = s * u + c * w;
            u = u2;
            w = w2;
        }
        const double z = w + Gingiva - 6.0;
        // With undercuts the cross-section shrinks to 80 % at the neck (z = 19.7 and below) and
        // reaches its full size at z = 21.3. The crown then overhangs its own neck.
        const double sigma = tooth.undercut ? 0.8 + 0.2 * SmoothStep(Gingiva - 0.3, Gingiva + SlotBottom, z) : 1.0;
        const double a = tooth.a * sigma, b = tooth.b * sigma;
        // k is 1 on the ellipse, below 1 inside and above 1 outside. Dividing k - 1 by the length
        // of k's gradient turns it into a distance in mm, exact on the outline and approximate
        // away from it. On the axis the gradient has no direction, hence the separate case.
        const double k = std::hypot(u / a, v / b);
        double dxy;
        if (k < 1e-9) {
            dxy = -std::min(a, b);
        } else {
            const double gx = u / (a * a * k), gy = v / (b * b * k);
            dxy = (k - 1.0) / std::max(std::hypot(gx, gy), 1e-9);
        }
        // The grooves make the surface over the middle of a crown lower than tooth.top: 1.5 mm
        // lower on a molar (0.9 + 0.6) and 0.9 mm on a premolar. For that reason callers step down
        // to the surface instead of using tooth.top. Canines and incisors curve down instead, by 1
        // mm at u = a.
        double top = tooth.top;
        if (tooth.kind <= 1) {
            // Fissures between the cusps: along the arch, and across it on molars.
            top -= 0.9 * std::exp(-(v * v) / (0.09 * tooth.b * tooth.b));
            if (tooth.kind == 0)
                top -= 0.6 * std::exp(-(u * u) / (0.06 * tooth.a * tooth.a));
        } else {
            top -= 1.0 * (u * u) / (tooth.a * tooth.a);
        }
        return RoundedCorner(dxy, z - top, 1.2);
    }
    double PostDistance(const V3& p) const
    {
        // The cylinder is limited at its upper end only. Below `base` it goes on downwards, so its
        // foot leaves no hollow in the ridge.
        const V3 d = p - post_.base;
        const double along = Dot(d, post_.dir);
        const double radial = Norm(d - along * post_.dir);
        return RoundedCorner(radial - post_.radius, along - post_.length, 0.5);
    }
    double RidgeDistance(const V3& p) const
    {
        const double r = CentrelineDistance(p.x, p.y);
        const double ridgeTop = spec_.dentition == Dentition::Edentulous ? Gingiva - 0.5 : Gingiva;
        double half = RidgeHalfWidth(p.z);
        if (spec_.flankDeg > 0.0f) {
            // The outer side's width, blended in across the centreline.
            const double rho = std::sqrt((p.x * p.x) / (A_ * A_) + (p.y * p.y) / (B_ * B_));
            // rho is 1 on the centreline, so the tongue side keeps the ridge's width and the
            // flank's width takes over fully from rho = 1.15. On the upper arch that is about 3.8
            // mm outside the centreline along x. A sudden change at rho = 1 would put a step into
            // the field.
            half += SmoothStep(1.0, 1.15, rho) * (OuterHalfWidth(p.z) - half);
        }
        double d = RoundedCorner(r - half, p.z - ridgeTop, 3.0);
        if (upper_) {
            const double h = PalateHeight(p.x, p.y);
            // h = c - 6.5 sqrt(1 - rho2): its slope, capped where the vault meets the ridge.
            const double rho2 = std::min(0.95, (p.x * p.x) / (A_ * A_) + (p.y * p.y) / (B_ * B_));
            // The derivative of the vault's height grows without limit towards rho2 = 1. Capping
            // rho2 at 0.95 keeps this factor at or below about 29, so that topD does not shrink to
            // nothing near the ridge.
            const double k = 6.5 / std::sqrt(1.0 - rho2);
            const double hx = k * p.x / (A_ * A_), hy = k * p.y / (B_ * B_);
            // A height difference overstates the distance to a sloping surface; dividing by sqrt(1
            // + slope²) gives roughly the distance along its normal, which the Newton steps and
            // the blend expect.
            const double topD = (p.z - h) / std::sqrt(1.0 + hx * hx + hy * hy);
            const double rho = std::sqrt((p.x * p.x) / (A_ * A_) + (p.y * p.y) / (B_ * B_));
            // The largest of the three keeps the part that is below the vault, in front of the
            // back plane and inside the centreline all at once. The wide blend then joins this
            // plate to the ridge.
            const double palate = std::max({topD, yBack_ - p.y, (rho - 1.0) * A_});
            d = SMin(d, palate, 2.5);
        }
        return d;
    }
    double Teeth(const V3& p) const
    {
        double d = 1e9;
        for (const Tooth& tooth : teeth_) {
            const double dx = p.x - tooth.centre.x, dy = p.y - tooth.centre.y;
            // Saves time for crowns more than 10 mm away in plan. If none is near, d stays at 1e9
            // and the blend in operator() returns the ridge's value unchanged.
            if (dx * dx + dy * dy > 100.0)
                continue;
            d = SMin(d, ToothDistance(tooth, p), 1.5);
        }
        return d;
    }
    double operator()(const V3& p) const
    {
        const double ridge = RidgeDistance(p);
        double d = teeth_.empty() ? ridge : SMin(ridge, Teeth(p), 0.8);
        // The post is blended with the ridge alone and joined to the crowns by a hard minimum. A
        // smooth blend between post and crown would fill the narrow slot that PlacePost has just
        // set to its width.
        if (havePost_)
            d = std::min(d, SMin(ridge, PostDistance(p), 0.3));
        return d;
    }
    // Forward differences from the value f at p.
    V3 Gradient(const V3& p, double f) const
    {
        // Takes three further evaluations of the field, as f is passed in. The step is a
        // compromise: a much larger one blurs the rounded corners and a much smaller one loses
        // digits in the subtraction.
        constexpr double e = 1e-4;
        const JawField& F = *this;
        return {(F({p.x + e, p.y, p.z}) - f) / e, (F({p.x, p.y + e, p.z}) - f) / e, (F({p.x, p.y, p.z + e}) - f) / e};
    }
    V3 Gradient(const V3& p) const { return Gradient(p, (*this)(p)); }
    // Newton steps onto the zero level, each at most `step` long.
    V3 Project(V3 p, int steps, double step, bool horizontal = false) const
    {
        // Stops early once the value is below 1e-7 or the gradient vanishes, so the result may
        // still be off the surface if the steps run out or the field is flat there. With
        // `horizontal` the height does not change, which keeps border vertices on the base plane.
        for (int k = 0; k < steps; ++k) {
            const double f = (*this)(p);
            if (std::fabs(f) < 1e-7)
                break;
            V3 g = Gradient(p, f);
            if (horizontal)
                g.z = 0.0;
            const double g2 = Dot(g, g);
            if (g2 < 1e-12)
                break;
            // -f g / |g|² is the step to where the field's linear approximation is zero. The limit
            // on its length keeps a vertex from jumping to another wall where the gradient is
            // small.
            V3 move = (-f / g2) * g;
            const double len = Norm(move);
            if (len > step)
                move = (step / len) * move;
            p = p + move;
        }
        return p;
    }

    // The width of the free gap from the post's surface towards the slot's
    // tooth at height `h` above the gingiva: the nearest the tooth comes to
    // the post's circle there.
    double SlotGap(double h) const
    {
        // May be called only with a slot tooth chosen. The result is negative when the crown
        // reaches into the post, and this is what lets PlacePost's bisection tell a closed slot
        // from an open one.
        const Tooth& tooth = teeth_[static_cast<size_t>(slotTooth_)];
        const double along = (Gingiva + h - post_.base.z) / post_.dir.z;
        const V3 axisPoint = post_.base + along * post_.dir;
        // e1 and e2 span the plane across the axis, so the sampled circle is tilted with the post.
        // For an upright post the cross product with +z is zero, and the x axis takes its place.
        V3 e1 = Cross(post_.dir, {0.0, 0.0, 1.0});
        if (Norm(e1) < 1e-6)
            e1 = {1.0, 0.0, 0.0};
        e1 = (1.0 / Norm(e1)) * e1;
        const V3 e2 = Cross(post_.dir, e1);
        double gap = 1e9;
        for (int k = 0; k < 180; ++k) {
            const double a = 2.0 * Pi * k / 180.0;
            const V3 q = axisPoint + post_.radius * (std::cos(a) * e1 + std::sin(a) * e2);
            gap = std::min(gap, ToothDistance(tooth, q));
        }
        return gap;
    }

private:
    static constexpr double TableCell = 0.2;

    // Without the table each evaluation of the field would test 512 segments, and meshing
    // evaluates it at every inner grid point. The table is filled once, at 0.2 mm spacing, and
    // read by CentrelineDistance.
    void BuildDistanceTable()
    {
        const V3 lo = Low(), hi = High();
        // One millimetre of margin on each side of the bounds keeps lookups on the grid's
        // outermost points, and the small steps of Gradient from there, inside the table.
        tableX0_ = lo.x - 1.0;
        tableY0_ = lo.y - 1.0;
        tableNx_ = static_cast<int>(std::ceil((hi.x - lo.x + 2.0) / TableCell)) + 1;
        tableNy_ = static_cast<int>(std::ceil((hi.y - lo.y + 2.0) / TableCell)) + 1;
        table_.assign(static_cast<size_t>(tableNx_) * tableNy_, 0.0);
#pragma omp parallel for schedule(static)
        // Each row is written by one thread and depends on the centreline only, so the result does
        // not change with the number of threads.
        for (int j = 0; j < tableNy_; ++j)
            for (int i = 0; i < tableNx_; ++i) {
                const double x = tableX0_ + i * TableCell, y = tableY0_ + j * TableCell;
                double best = 1e18;
                for (size_t k = 0; k + 1 < line_.size(); ++k) {
                    const double ax = line_[k].x, ay = line_[k].y, bx = line_[k + 1].x - ax, by = line_[k + 1].y - ay;
                    const double t = std::clamp(((x - ax) * bx + (y - ay) * by) / (bx * bx + by * by), 0.0, 1.0);
                    const double dx = x - ax - t * bx, dy = y - ay - t * by;
                    // Squared distances are compared and one root is taken at the end, which saves
                    // a root per segment.
                    best = std::min(best, dx * dx + dy * dy);
                }
                table_[static_cast<size_t>(j) * tableNx_ + i] = std::sqrt(best);
            }
    }

    void PlaceTeeth()
    {
        static const int kinds[14] = {0, 0, 1, 1, 2, 3, 3, 3, 3, 2, 1, 1, 0, 0};
        std::vector<char> missing(14, 0);
        if (spec_.dentition == Dentition::Partial) {
            // The draw of 0 to 3.999 is cut to 0, 1, 2 or 3, so the gaps fall on positions 1 to 4
            // and 9 to 12. A list in the spec replaces both draws, and entries outside 0 to 13 are
            // ignored. Other dentitions do not read the list.
            if (spec_.missingTeeth.empty()) {
                // Two gaps, one on each side, none at the arch's ends.
                missing[static_cast<size_t>(1 + (static_cast<int>(Uniform(spec_.seed, 11u, 0.0, 3.999))))] = 1;
                missing[static_cast<size_t>(9 + (static_cast<int>(Uniform(spec_.seed, 12u, 0.0, 3.999))))] = 1;
            } else {
                for (int m : spec_.missingTeeth)
                    if (m >= 0 && m < 14)
                        missing[static_cast<size_t>(m)] = 1;
            }
        }
        std::vector<Tooth> all;
        // Missing teeth are worked out too, because gapTooth_ below takes its centre and
        // directions from the tooth that would have stood in the post's gap.
        for (int k = 0; k < 14; ++k) {
            double w = 0.0;
            Tooth tooth;
            Frame(ArchPosition(k, w), tooth.centre, tooth.t, tooth.n);
            // PlacePost adds Gingiva to this height to find where its axis meets the gum, so it
            // has to stay 0. ToothDistance measures heights from Gingiva and is not affected by
            // it.
            tooth.centre.z = 0.0;
            tooth.kind = kinds[k];
            tooth.position = k;
            // Crowns meet their neighbours at the contacts.
            tooth.a = 0.5 * w * 1.04;
            tooth.b = tooth.kind == 0 ? 4.7 : tooth.kind == 1 ? 4.3 : tooth.kind == 2 ? 3.9 : 3.0;
            const double height = tooth.kind == 0 ? 6.5 : tooth.kind == 1 ? 8.0 : tooth.kind == 2 ? 9.0 : 8.5;
            tooth.top = Gingiva + height + 0.3 * Hash(static_cast<uint64_t>(k), 5u, spec_.seed);
            tooth.undercut = spec_.cervicalUndercuts;
            all.push_back(tooth);
        }
        const int postGap = spec_.post.present ? spec_.postGap : -1;
        // The post's slot is on the side of the standing neighbour nearer the front.
        if (postGap >= 0) {
            // The front lies between positions 6 and 7, so the neighbour nearer to it is one up
            // from a gap on the low side and one down on the high side: gap 1 takes tooth 2, gap
            // 12 takes tooth 11. If that one is missing the other neighbour is tried; if that is
            // missing as well, no index is found below and no post is set.
            const int towardsFront = postGap < 7 ? postGap + 1 : postGap - 1;
            const int other = postGap < 7 ? postGap - 1 : postGap + 1;
            slotTooth_ = (towardsFront >= 0 && towardsFront < 14 && !missing[static_cast<size_t>(towardsFront)])
                             ? towardsFront
                             : other;
        }
        int slotIndex = -1;
        for (int k = 0; k < 14; ++k) {
            if (missing[static_cast<size_t>(k)])
                continue;
            Tooth tooth = all[static_cast<size_t>(k)];
            // A neighbour of a gap leans into it, unless the post's slot is beside it.
            const bool gapBefore = k > 0 && missing[static_cast<size_t>(k - 1)];
            const bool gapAfter = k < 13 && missing[static_cast<size_t>(k + 1)];
            // The slot's tooth stays upright because a lean would change the slot's width over its
            // height. A tooth with gaps on both sides leans towards the higher position, as
            // gapAfter is tested first.
            if ((gapBefore || gapAfter) && k != slotTooth_) {
                const double lean = (spec_.gapLeanDeg > 0.0f
                                         ? static_cast<double>(spec_.gapLeanDeg)
                                         : Uniform(spec_.seed, 100u + static_cast<uint64_t>(k), 7.0, 13.0)) *
                                    Pi / 180.0;
                // +t is towards growing arc length, that is towards tooth k + 1.
                tooth.tip = gapAfter ? lean : -lean;
                // The V opens towards the neighbour on the other side.
                const int other = gapAfter ? k - 1 : k + 1;
                // Recorded only for a fixed lean and where both crowns stand, so MakeJaw can look
                // both up without a null test. With teeth 2 and 11 missing the pairs are {0, 1},
                // {3, 4}, {9, 10} and {12, 13}.
                if (spec_.gapLeanDeg > 0.0f && other >= 0 && other < 14 && !missing[static_cast<size_t>(other)])
                    leaning_.push_back({std::min(k, other), std::max(k, other)});
            }
            if (k == slotTooth_)
                slotIndex = static_cast<int>(teeth_.size());
            teeth_.push_back(tooth);
        }
        // Up to here slotTooth_ held an arch position, which the loop compared with k; from here
        // on it is an index into teeth_, as SlotGap and SlotTooth() use it. It is -1 when the
        // chosen neighbour does not stand.
        slotTooth_ = slotIndex;
        if (spec_.spacedAfter >= 0 && spec_.spacedAfter < 13 && !missing[static_cast<size_t>(spec_.spacedAfter)] &&
            !missing[static_cast<size_t>(spec_.spacedAfter + 1)])
            SpaceCrowns(spec_.spacedAfter);
        gapTooth_ = postGap >= 0 ? all[static_cast<size_t>(postGap)] : Tooth{};
        // +1 if the slot's tooth lies towards growing arc length from the gap, -1 if the other
        // way: +1 for gap 1 with tooth 2, -1 for gap 12 with tooth 11. PlacePost uses it as the
        // direction in which to slide the post.
        slotSide_ = postGap >= 0 && slotIndex >= 0
                        ? (Dot(teeth_[static_cast<size_t>(slotIndex)].centre - gapTooth_.centre, gapTooth_.t) > 0.0
                               ? 1.0
                               : -1.0)
                        : 0.0;
    }

    int IndexOf(int position) const
    {
        // teeth_ holds the standing teeth only, in rising order of position, so a position has to
        // be looked up and cannot serve as an index.
        for (size_t i = 0; i < teeth_.size(); ++i)
            if (teeth_[i].position == position)
                return static_cast<int>(i);
        return -1;
    }

    // Narrows the crowns at `position` and the next one on their facing sides
    // until they stand crownSpacing apart at mid-crown height.
    void SpaceCrowns(int position)
    {
        const int ia = IndexOf(position), ib = IndexOf(position + 1);
        const Tooth a0 = teeth_[static_cast<size_t>(ia)], b0 = teeth_[static_cast<size_t>(ib)];
        const double z = MidCrown(a0, b0);
        const double want = std::clamp(static_cast<double>(spec_.crownSpacing), 0.5, 4.0);
        // Starts again from the untouched copies on each call, so trials do not add up. Moving the
        // centre back by delta / 2 and cutting the half width by the same amount leaves the far
        // side in place, while the facing side retreats by the whole delta. The contacts with the
        // other neighbours are therefore kept.
        const auto apply = [&](double delta) {
            Tooth& a = teeth_[static_cast<size_t>(ia)];
            Tooth& b = teeth_[static_cast<size_t>(ib)];
            a = a0;
            b = b0;
            a.centre = a.centre - (0.5 * delta) * a.t;
            a.a -= 0.5 * delta;
            b.centre = b.centre + (0.5 * delta) * b.t;
            b.a -= 0.5 * delta;
        };
        // The crowns overlap slightly at delta = 0, so the gap starts closed. As both facing sides
        // retreat, the gap grows by about twice delta, and 2 * want + 1 is a generous upper end:
        // for want = 1 it is 3. Each trial is written into teeth_ because GapBetween measures the
        // whole field.
        double lo = 0.0, hi = 2.0 * want + 1.0;
        for (int k = 0; k < 30; ++k) {
            const double mid = 0.5 * (lo + hi);
            apply(mid);
            double from = 0.0, to = 0.0;
            GapBetween(teeth_[static_cast<size_t>(ia)], teeth_[static_cast<size_t>(ib)], z, from, to);
            if (to - from < want)
                lo = mid;
            else
                hi = mid;
        }
        // The last trial may have been a rejected one, so the crowns are set once more, to the end
        // of the interval that met the wanted gap.
        apply(hi);
        spaced_ = {position, position + 1};
    }

public:
    // Half way up the lower of two crowns.
    static double MidCrown(const Tooth& a, const Tooth& b)
    {
        return Gingiva + 0.5 * (std::min(a.top, b.top) - Gingiva);
    }

    // The free run between two crowns at height z along the level line
    // between their centres: from and to, in mm along it from a's centre
    // (both 0 when the crowns touch there).
    void GapBetween(const Tooth& a, const Tooth& b, double z, double& from, double& to) const
    {
        // The centres must differ in plan, or the direction u would divide by zero. Heights are
        // replaced by z, so the line is level whatever the teeth carry in centre.z.
        const V3 p0{a.centre.x, a.centre.y, z}, p1{b.centre.x, b.centre.y, z};
        const double length = Norm(p1 - p0);
        const V3 u = (1.0 / length) * (p1 - p0);
        constexpr double Step = 0.005;
        from = to = 0.0;
        double bestFrom = 0.0, bestTo = 0.0, runFrom = -1.0;
        // Looks at the whole field, so ridge, blend and other crowns close a gap too. Of several
        // free runs the longest wins, and widths are known to about the 0.005 mm step.
        for (double t = 0.0; t <= length + 1e-9; t += Step) {
            const bool free = (*this)(p0 + t * u) > 0.0;
            if (free && runFrom < 0.0)
                runFrom = t;
            // The second condition closes a run that is still open at the last sample; without it
            // a free stretch reaching b's centre would be lost.
            if ((!free || t + Step > length) && runFrom >= 0.0) {
                if (t - runFrom > bestTo - bestFrom) {
                    bestFrom = runFrom;
                    bestTo = t;
                }
                runFrom = -1.0;
            }
        }
        from = bestFrom;
        to = bestTo;
    }
    // The height of a crown's surface over the middle of its neck.
    double CrownTop(const Tooth& tooth) const
    {
        // Starts 1 mm above the nominal top and comes down by 0.01 mm at a time, so the result
        // lies at most one step below the surface. The stop at the gingiva ends the search if no
        // crown is met.
        V3 onCrown{tooth.centre.x, tooth.centre.y, tooth.top + 1.0};
        while (onCrown.z > Gingiva && (*this)(onCrown) > 0.0)
            onCrown.z -= 0.01;
        return onCrown.z;
    }
    const std::vector<std::array<int, 2>>& Leaning() const { return leaning_; }
    const std::array<int, 2>& Spaced() const { return spaced_; }
    const Tooth* ToothAt(int position) const
    {
        // Null for a missing tooth. The pointer refers into teeth_, so it holds as long as the
        // field does.
        const int i = IndexOf(position);
        return i >= 0 ? &teeth_[static_cast<size_t>(i)] : nullptr;
    }

private:
    void PlacePost()
    {
        if (slotTooth_ < 0)
            return;
        havePost_ = true;
        const ImplantPostSpec& ps = spec_.post;
        const double tilt = std::clamp(static_cast<double>(ps.tiltDeg), 0.0, 20.0) * Pi / 180.0;
        // Towards the cheek or the tongue, so that the slot keeps its width
        // from its bottom up.
        const double side = Hash(21u, 3u, spec_.seed) < 0.0 ? -1.0 : 1.0;
        const V3 t = gapTooth_.t, n = gapTooth_.n;
        const V3 lean = side * n;
        // n is horizontal and of unit length, so dir is a unit vector as Post requires. The lean
        // is across the arch, while the slot's tooth stands along it.
        post_.dir = std::sin(tilt) * lean + V3{0.0, 0.0, std::cos(tilt)};
        post_.radius = 0.5 * std::clamp(static_cast<double>(ps.diameter), 3.5, 5.0);
        const double height = std::clamp(static_cast<double>(ps.height), 6.0, 10.0);
        const double baseZ = Gingiva - 6.0;
        // Makes the axis end `height` above the gingiva whatever the tilt: at 8° and 8 mm, (8 + 6)
        // / cos 8° is about 14.1 mm.
        post_.length = (Gingiva + height - baseZ) / post_.dir.z;
        // The post's foot slides along the arch until the widest gap over the
        // slot's depth is the wanted width.
        const double want = std::clamp(static_cast<double>(ps.slotWidth), 0.45, 1.05);
        // More than a measurement: each call moves post_.base and rewrites narrowest_ for the foot
        // position u. u is signed along t, with 0 in the middle of the gap.
        const auto widest = [&](double u) {
            // The axis crosses the gingiva at centre + u t.
            const V3 atGingiva = gapTooth_.centre + u * t + V3{0.0, 0.0, Gingiva};
            post_.base = atGingiva - ((Gingiva - baseZ) / post_.dir.z) * post_.dir;
            double w = 0.0;
            narrowest_ = 1e9;
            // Samples the slot from 1.3 to 6.3 mm above the gingiva. The widest gap drives the
            // fit, while the narrowest one limits the mesher's cell in MakeJaw. The small addition
            // to the end keeps rounding from dropping the last sample.
            for (double h = SlotBottom; h <= SlotDepthTop() + 1e-9; h += 0.25) {
                const double gap = SlotGap(h);
                w = std::max(w, gap);
                narrowest_ = std::min(narrowest_, gap);
            }
            return w;
        };
        // hi carries the slot's sign, so the same halving works towards either neighbour, although
        // hi is then below lo for -1. The search relies on the gap being wider than wanted at u =
        // 0 and closing on the way to the tooth.
        double lo = 0.0, hi = slotSide_ * 6.0;
        // lo: the middle of the gap (wide), hi: into the tooth (closed).
        for (int k = 0; k < 48; ++k) {
            const double mid = 0.5 * (lo + hi);
            if (widest(mid) > want)
                lo = mid;
            else
                hi = mid;
        }
        // Needed for its side effects: the last trial may have been at the other end of the
        // interval, and this call leaves the post's base and narrowest_ at the position found.
        widest(lo);
    }

public:
    double SlotDepthTop() const { return SlotBottom + 5.0; }
    double SlotSide() const { return slotSide_; }
    double NarrowestSlot() const { return narrowest_; }

private:
    JawSpec spec_;
    bool upper_ = true;
    double A_ = 25.0, B_ = 38.0, phiMax_ = 1.7, yBack_ = -6.0;
    std::vector<V3> line_;
    std::vector<double> length_;
    // Row by row along x, tableNx_ values to a row; the entry for column a and row b is at b *
    // tableNx_ + a.
    std::vector<double> table_;
    double tableX0_ = 0.0, tableY0_ = 0.0;
    int tableNx_ = 0, tableNy_ = 0;
    std::vector<Tooth> teeth_;
    Tooth gapTooth_;
    int slotTooth_ = -1;
    double slotSide_ = 0.0;
    Post post_;
    bool havePost_ = false;
    // Meaningful only when PostOf() is not null; otherwise it stays 0, and using it as a cell
    // limit would give a cell of size zero.
    double narrowest_ = 0.0;
    std::vector<std::array<int, 2>> leaning_;   // positions of the crowns beside each V-notch
    std::array<int, 2> spaced_{-1, -1};
};

// ---- the mesher: marching tetrahedra (six per cube, about the main diagonal) ----

struct RawMesh {
    std::vector<V3> points;
    std::vector<std::array<int, 3>> triangles;
    // One entry per point, in the same order. It is a vector of char and not of bool because
    // MarchTetrahedra fills it from several threads, and vector<bool> packs neighbouring entries
    // into one byte.
    std::vector<char> border;   // on the grid's lower face
};

// The six tetrahedra of a cube: corner offsets as bit masks (x 1, y 2, z 4),
// each a path from corner 0 to corner 7 along the axes.
constexpr int Tets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};

// Samples the field at the grid points, cuts each tetrahedron into triangles named by grid edges,
// then gives each distinct edge one vertex. Neighbouring cubes split their common face along the
// same diagonal and name its edges alike, so the triangles join without cracks. Memory grows with
// the inverse cube of the cell, the triangle count with its inverse square.
RawMesh MarchTetrahedra(const JawField& field, double cell)
{
    const V3 lo = field.Low(), hi = field.High();
    const int nx = static_cast<int>(std::ceil((hi.x - lo.x) / cell)) + 1;
    const int ny = static_cast<int>(std::ceil((hi.y - lo.y) / cell)) + 1;
    const int nz = static_cast<int>(std::ceil((hi.z - lo.z) / cell)) + 1;
    const auto index = [&](int i, int j, int k) {
        return static_cast<int64_t>(i) + static_cast<int64_t>(nx) * (j + static_cast<int64_t>(ny) * k);
    };
    const auto position = [&](int64_t id) {
        const int64_t i = id % nx, j = (id / nx) % ny, k = id / (static_cast<int64_t>(nx) * ny);
        return V3{lo.x + i * cell, lo.y + j * cell, lo.z + k * cell};
    };
    std::vector<float> values(static_cast<size_t>(nx) * ny * nz);
    // Values closer to zero than this are pushed out to it, keeping their side; an exact zero
    // counts as outside. Crossings then cannot fall on a grid point, where they would collapse
    // triangles to nothing.
    const float snap = static_cast<float>(0.05 * cell);
#pragma omp parallel for schedule(static)
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Outside on the grid's sides and top; the lower face stays open.
                float f = i == 0 || j == 0 || i == nx - 1 || j == ny - 1 || k == nz - 1
                              ? 1.0f
                              : static_cast<float>(field({lo.x + i * cell, lo.y + j * cell, lo.z + k * cell}));
                if (std::fabs(f) < snap)
                    f = f < 0.0f ? -snap : snap;
                values[static_cast<size_t>(index(i, j, k))] = f;
            }

    // Triangles as triples of edge keys (lower grid point * 8 + offset mask).
    std::vector<std::vector<std::array<int64_t, 3>>> slabs(static_cast<size_t>(nz - 1));
#pragma omp parallel for schedule(dynamic, 1)
    // Each layer of cubes collects into its own list, so threads need no lock and the lists are
    // joined in layer order afterwards. Scheduling is dynamic since layers hold very different
    // amounts of surface.
    for (int k = 0; k < nz - 1; ++k) {
        auto& out = slabs[static_cast<size_t>(k)];
        for (int j = 0; j < ny - 1; ++j)
            for (int i = 0; i < nx - 1; ++i) {
                int64_t ids[8];
                float f[8];
                int inside = 0;
                for (int c = 0; c < 8; ++c) {
                    ids[c] = index(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
                    f[c] = values[static_cast<size_t>(ids[c])];
                    inside += f[c] < 0.0f ? 1 : 0;
                }
                // A cube with all its corners on one side holds no surface, and this is the case
                // for most of a fine grid's cubes.
                if (inside == 0 || inside == 8)
                    continue;
                for (const auto& tet : Tets) {
                    int in[4], out4[4], ni = 0, no = 0;
                    for (int c = 0; c < 4; ++c)
                        (f[tet[c]] < 0.0f ? in[ni++] : out4[no++]) = tet[c];
                    if (ni == 0 || ni == 4)
                        continue;
                    const auto key = [&](int a, int b) {
                        if (a > b)
                            std::swap(a, b);
                        // Within a tetrahedron the smaller corner number's bits are contained in
                        // the larger one's, so `b & ~a` lists the axes walked from a to b: corners
                        // 1 and 7 give mask 6, 1 and 3 give mask 2. A neighbouring cube that
                        // shares the edge starts at the same grid point with the same mask and
                        // gets the same key.
                        return ids[a] * 8 + (b & ~a);
                    };
                    const auto crossing = [&](int a, int b) {
                        const V3 pa = position(ids[a]), pb = position(ids[b]);
                        // The two values have opposite signs, so the difference cannot be zero and
                        // t lies between 0 and 1.
                        const double t = f[a] / (f[a] - f[b]);
                        return pa + t * (pb - pa);
                    };
                    // The triangle faces away from the inside corners.
                    V3 inC, outC;
                    for (int c = 0; c < ni; ++c)
                        inC = inC + position(ids[in[c]]);
                    for (int c = 0; c < no; ++c)
                        outC = outC + position(ids[out4[c]]);
                    const V3 away = (1.0 / no) * outC - (1.0 / ni) * inC;
                    const auto emit = [&](std::array<std::pair<int, int>, 3> e) {
                        const V3 p0 = crossing(e[0].first, e[0].second), p1 = crossing(e[1].first, e[1].second),
                                 p2 = crossing(e[2].first, e[2].second);
                        std::array<int64_t, 3> tri{key(e[0].first, e[0].second), key(e[1].first, e[1].second),
                                                   key(e[2].first, e[2].second)};
                        // The winding is set for each triangle from its geometry, so neither the
                        // order of the corners nor the handedness of the tetrahedron matters.
                        if (Dot(Cross(p1 - p0, p2 - p0), away) < 0.0)
                            std::swap(tri[1], tri[2]);
                        out.push_back(tri);
                    };
                    // With one corner alone on its side, three edges cross the surface and all
                    // start at that corner. Two against two gives four crossings, handled below.
                    if (ni == 1 || no == 1) {
                        const int apex = ni == 1 ? in[0] : out4[0];
                        const int* others = ni == 1 ? out4 : in;
                        emit({std::pair{apex, others[0]}, std::pair{apex, others[1]}, std::pair{apex, others[2]}});
                    } else {
                        // Quad ac, ad, bd, bc, split along its shorter diagonal.
                        const int a = in[0], b = in[1], c = out4[0], d = out4[1];
                        // Consecutive points share a corner letter, so each side of the quad lies
                        // in one face of the tetrahedron. The diagonal runs inside it, so choosing
                        // the shorter one cannot disagree with a neighbour.
                        const V3 q0 = crossing(a, c), q1 = crossing(a, d), q2 = crossing(b, d), q3 = crossing(b, c);
                        if (Norm(q2 - q0) <= Norm(q3 - q1)) {
                            emit({std::pair{a, c}, std::pair{a, d}, std::pair{b, d}});
                            emit({std::pair{a, c}, std::pair{b, d}, std::pair{b, c}});
                        } else {
                            emit({std::pair{a, c}, std::pair{a, d}, std::pair{b, c}});
                            emit({std::pair{a, d}, std::pair{b, d}, std::pair{b, c}});
                        }
                    }
                }
            }
    }
    std::vector<std::array<int64_t, 3>> keyed;
    for (auto& slab : slabs)
        keyed.insert(keyed.end(), slab.begin(), slab.end());
    std::vector<int64_t> keys;
    keys.reserve(keyed.size() * 3);
    for (const auto& t : keyed)
        keys.insert(keys.end(), t.begin(), t.end());
    // A vertex's number is the rank of its key, which makes the numbering independent of threads.
    // MakeJaw's noise is hashed from that number, so the same spec gives the same noise.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    RawMesh mesh;
    mesh.points.resize(keys.size());
    mesh.border.resize(keys.size());
#pragma omp parallel for schedule(static)
    for (int64_t v = 0; v < static_cast<int64_t>(keys.size()); ++v) {
        // Undoes the key: the quotient is the lower grid point, the remainder the axes to the
        // other end. For key = 8 * id + 6 the edge runs from id one step in y and one in z.
        const int64_t a = keys[static_cast<size_t>(v)] / 8, mask = keys[static_cast<size_t>(v)] % 8;
        const int64_t i = a % nx, j = (a / nx) % ny, k = a / (static_cast<int64_t>(nx) * ny);
        const int64_t b = index(static_cast<int>(i + (mask & 1)), static_cast<int>(j + ((mask >> 1) & 1)),
                                static_cast<int>(k + ((mask >> 2) & 1)));
        const float fa = values[static_cast<size_t>(a)], fb = values[static_cast<size_t>(b)];
        const V3 pa = position(a), pb = position(b);
        mesh.points[static_cast<size_t>(v)] = pa + (fa / (fa - fb)) * (pb - pa);
        // On the border when the edge starts in the lowest layer and has no z part, that is, when
        // both its ends lie on the base plane.
        mesh.border[static_cast<size_t>(v)] = k == 0 && (mask & 4) == 0 ? 1 : 0;
    }
    mesh.triangles.resize(keyed.size());
#pragma omp parallel for schedule(static)
    for (int64_t t = 0; t < static_cast<int64_t>(keyed.size()); ++t)
        for (int c = 0; c < 3; ++c)
            mesh.triangles[static_cast<size_t>(t)][static_cast<size_t>(c)] = static_cast<int>(
                std::lower_bound(keys.begin(), keys.end(), keyed[static_cast<size_t>(t)][static_cast<size_t>(c)]) -
                keys.begin());
    return mesh;
}

// Moves the vertices onto the field's zero level, then relaxes them along
// the surface towards the middle of their neighbours (Jacobi steps, so the
// result does not depend on the thread count). Border vertices stay on the
// base's plane.
void ProjectAndRelax(RawMesh& mesh, const JawField& field, double cell, int rounds)
{
    const int n = static_cast<int>(mesh.points.size());
    // Neighbour lists in one array: those of vertex v are ring[start[v]] up to ring[start[v + 1]].
    // Each triangle adds two entries per corner, so a vertex with six triangles has twelve; inner
    // neighbours appear twice, which leaves their mean unchanged.
    std::vector<int> start(static_cast<size_t>(n) + 1, 0), ring;
    for (const auto& t : mesh.triangles)
        for (int c = 0; c < 3; ++c)
            start[static_cast<size_t>(t[static_cast<size_t>(c)]) + 1] += 2;
    for (int v = 0; v < n; ++v)
        start[static_cast<size_t>(v) + 1] += start[static_cast<size_t>(v)];
    ring.resize(static_cast<size_t>(start.back()));
    {
        // A copy of the starts serves as a write position per vertex, so that `start` itself stays
        // valid for the relaxation below.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (const auto& t : mesh.triangles)
            for (int c = 0; c < 3; ++c) {
                const int v = t[static_cast<size_t>(c)];
                ring[static_cast<size_t>(fill[static_cast<size_t>(v)]++)] = t[static_cast<size_t>((c + 1) % 3)];
                ring[static_cast<size_t>(fill[static_cast<size_t>(v)]++)] = t[static_cast<size_t>((c + 2) % 3)];
            }
    }
    // A move is kept only where every triangle it touches still faces along
    // the field's gradient; the others go back to where they were.
    const auto keepFacing = [&](const std::vector<V3>& before) {
        const int nt = static_cast<int>(mesh.triangles.size());
        std::vector<char> bad(static_cast<size_t>(nt));
        // The field's direction at the vertices before the moves.
        std::vector<V3> direction(before.size());
#pragma omp parallel for schedule(static)
        for (int v = 0; v < n; ++v)
            direction[static_cast<size_t>(v)] = field.Gradient(before[static_cast<size_t>(v)]);
        // Putting back the corners of one triangle can turn a neighbour that was fine, so the test
        // is repeated, up to 12 times, until nothing is put back.
        for (int pass = 0; pass < 12; ++pass) {
#pragma omp parallel for schedule(static)
            for (int t = 0; t < nt; ++t) {
                const auto& tri = mesh.triangles[static_cast<size_t>(t)];
                const V3 &a = mesh.points[static_cast<size_t>(tri[0])], &b = mesh.points[static_cast<size_t>(tri[1])],
                         &c = mesh.points[static_cast<size_t>(tri[2])];
                const V3 normal = Cross(b - a, c - a);
                const V3 g = direction[static_cast<size_t>(tri[0])] + direction[static_cast<size_t>(tri[1])] +
                             direction[static_cast<size_t>(tri[2])];
                // Fails a triangle whose normal is more than about 72° off the field's direction
                // (cosine 0.3). A triangle without area has a zero normal and fails as well,
                // because 0 <= 0.
                bad[static_cast<size_t>(t)] = Dot(normal, g) <= 0.3 * Norm(normal) * Norm(g) ? 1 : 0;
            }
            bool reverted = false;
            // Runs on one thread because triangles share vertices. A vertex already back in its
            // old place does not count as a change, so a triangle that was bad before the move
            // cannot keep the loop going.
            for (int t = 0; t < nt; ++t)
                if (bad[static_cast<size_t>(t)])
                    for (int v : mesh.triangles[static_cast<size_t>(t)]) {
                        const V3& old = before[static_cast<size_t>(v)];
                        V3& now = mesh.points[static_cast<size_t>(v)];
                        if (now.x != old.x || now.y != old.y || now.z != old.z) {
                            now = old;
                            reverted = true;
                        }
                    }
            if (!reverted)
                break;
        }
    };
    std::vector<V3> next(mesh.points.size());
#pragma omp parallel for schedule(static)
    for (int v = 0; v < n; ++v)
        next[static_cast<size_t>(v)] = field.Project(mesh.points[static_cast<size_t>(v)], 6, 0.5 * cell,
                                                     mesh.border[static_cast<size_t>(v)] != 0);
    // After the swap mesh.points holds the new positions and `next` the old ones, which is what
    // keepFacing needs to put vertices back. The same holds at the end of each round.
    mesh.points.swap(next);
    keepFacing(next);
    for (int round = 0; round < rounds; ++round) {
#pragma omp parallel for schedule(static)
        for (int v = 0; v < n; ++v) {
            const V3 p = mesh.points[static_cast<size_t>(v)];
            const bool border = mesh.border[static_cast<size_t>(v)] != 0;
            V3 centre;
            int count = 0;
            for (int r = start[static_cast<size_t>(v)]; r < start[static_cast<size_t>(v) + 1]; ++r) {
                const int u = ring[static_cast<size_t>(r)];
                // Border vertices follow only their border neighbours.
                if (border && !mesh.border[static_cast<size_t>(u)])
                    continue;
                centre = centre + mesh.points[static_cast<size_t>(u)];
                ++count;
            }
            if (count == 0) {
                next[static_cast<size_t>(v)] = p;
                continue;
            }
            // Half the way to the mean: (0.5 / count) * sum - 0.5 * p equals 0.5 * (mean - p). A
            // whole step could make neighbours swing back and forth.
            V3 move = (0.5 / count) * centre - 0.5 * p;
            V3 g = field.Gradient(p);
            if (border)
                g.z = 0.0;
            // Removes the part of the move along the gradient, which would shrink the crowns round
            // after round. For a border vertex g is level, so it slides along the outline of the
            // base.
            const double g2 = Dot(g, g);
            if (g2 > 1e-12)
                move = move - (Dot(move, g) / g2) * g;
            if (border)
                move.z = 0.0;
            // The move was tangential, but the surface is curved, so a few short steps bring the
            // vertex back onto it.
            next[static_cast<size_t>(v)] = field.Project(p + move, 3, 0.5 * cell, border);
        }
        mesh.points.swap(next);
        keepFacing(next);
    }
}

// Smooths away the creases the grid leaves where a groove is narrower than
// a cell: while two triangles on an edge turn against each other (normals'
// dot below -0.2), the vertices around them move towards the middle of their
// neighbours. Border vertices keep their height.
void SmoothCreases(RawMesh& mesh)
{
    const int n = static_cast<int>(mesh.points.size());
    std::vector<std::array<int, 3>> edges;   // (a, b, triangle) with a < b
    edges.reserve(mesh.triangles.size() * 3);
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        for (int c = 0; c < 3; ++c) {
            const int a = mesh.triangles[t][static_cast<size_t>(c)],
                      b = mesh.triangles[t][static_cast<size_t>((c + 1) % 3)];
            edges.push_back({std::min(a, b), std::max(a, b), static_cast<int>(t)});
        }
    std::sort(edges.begin(), edges.end());
    // Built from neighbours in the sorted list: the two triangles on an edge have equal first and
    // second entries and so stand side by side. Border edges occur once and yield no pair.
    std::vector<std::array<int, 2>> pairs;   // the two triangles of each inner edge
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        if (edges[i][0] == edges[i + 1][0] && edges[i][1] == edges[i + 1][1])
            pairs.push_back({edges[i][2], edges[i + 1][2]});
    const auto normal = [&](int t) {
        const auto& tri = mesh.triangles[static_cast<size_t>(t)];
        const V3 c = Cross(mesh.points[static_cast<size_t>(tri[1])] - mesh.points[static_cast<size_t>(tri[0])],
                           mesh.points[static_cast<size_t>(tri[2])] - mesh.points[static_cast<size_t>(tri[0])]);
        const double l = Norm(c);
        // A triangle without area keeps its zero vector; its dot product with a neighbour is 0,
        // which is above -0.2, so it does not count as a crease.
        return l > 0.0 ? (1.0 / l) * c : c;
    };
    std::vector<char> marked(static_cast<size_t>(n));
    std::vector<V3> next;
    // -0.2 means the normals differ by more than about 101°. The loop ends once no such pair is
    // left, or after 100 rounds even if some remain. Vertices are not put back on the field here,
    // so the fewer that move, the closer the mesh stays to it.
    for (int iteration = 0; iteration < 100; ++iteration) {
        std::fill(marked.begin(), marked.end(), 0);
        bool any = false;
        for (const auto& pr : pairs)
            if (Dot(normal(pr[0]), normal(pr[1])) < -0.2) {
                any = true;
                for (int t : pr)
                    for (int v : mesh.triangles[static_cast<size_t>(t)])
                        marked[static_cast<size_t>(v)] = 1;
            }
        if (!any)
            break;
        // One ring more.
        std::vector<char> grown = marked;
        // Reads `marked` and writes `grown`; with one array for both, the area would spread on
        // through the triangle list in a single pass.
        for (const auto& tri : mesh.triangles)
            if (marked[static_cast<size_t>(tri[0])] || marked[static_cast<size_t>(tri[1])] ||
                marked[static_cast<size_t>(tri[2])])
                for (int v : tri)
                    grown[static_cast<size_t>(v)] = 1;
        std::vector<V3> sum(static_cast<size_t>(n));
        std::vector<int> count(static_cast<size_t>(n), 0);
        for (const auto& e : edges) {
            if (grown[static_cast<size_t>(e[0])]) {
                sum[static_cast<size_t>(e[0])] = sum[static_cast<size_t>(e[0])] +
                                                 mesh.points[static_cast<size_t>(e[1])];
                ++count[static_cast<size_t>(e[0])];
            }
            if (grown[static_cast<size_t>(e[1])]) {
                sum[static_cast<size_t>(e[1])] = sum[static_cast<size_t>(e[1])] +
                                                 mesh.points[static_cast<size_t>(e[0])];
                ++count[static_cast<size_t>(e[1])];
            }
        }
        // Copies all points first, so vertices outside the area keep their place after the swap,
        // and all means are taken from the positions before this round.
        next = mesh.points;
        for (int v = 0; v < n; ++v)
            if (grown[static_cast<size_t>(v)] && count[static_cast<size_t>(v)] > 0) {
                const V3 target = (1.0 / count[static_cast<size_t>(v)]) * sum[static_cast<size_t>(v)];
                V3 p = 0.5 * (mesh.points[static_cast<size_t>(v)] + target);
                if (mesh.border[static_cast<size_t>(v)])
                    p.z = mesh.points[static_cast<size_t>(v)].z;
                next[static_cast<size_t>(v)] = p;
            }
        mesh.points.swap(next);
    }
}

// Rotation taking +z to the jaw's axis: `tilt` about the horizontal axis at
// angle `azimuth` from +x.
struct Rotation {
    double m[3][3];
    Rotation(double tilt, double azimuth)
    {
        // Rodrigues' formula for a turn by `tilt` about the level unit axis k. +z goes to (s ky,
        // -s kx, c): with azimuth 0 the jaw's axis leans towards -y. A tilt of 0 gives the
        // identity.
        const double kx = std::cos(azimuth), ky = std::sin(azimuth), c = std::cos(tilt), s = std::sin(tilt);
        const double k[3] = {kx, ky, 0.0};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = (i == j ? c : 0.0) + (1.0 - c) * k[i] * k[j];
        m[0][1] -= s * k[2];
        m[0][2] += s * k[1];
        m[1][0] += s * k[2];
        m[1][2] -= s * k[0];
        m[2][0] -= s * k[1];
        m[2][1] += s * k[0];
    }
    V3 operator()(const V3& p) const
    {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
    }
};

int CountTriangles(const JawField& field, double cell)
{
    return static_cast<int>(MarchTetrahedra(field, cell).triangles.size());
}

// The contour in the jaw frame, on the field's zero level.
std::vector<V3> ContourPath(const JawField& field, int points, double lift, double phase)
{
    // Works in three stages: a rough loop near the surface, a projection of it onto the field,
    // then even spacing along its length with a second projection. Arc length runs from the outer
    // wall's start at the large end.
    const double total = field.ArchLength();
    // Over the ridge 2 mm inside each end of the arch.
    const double sEnd = 2.0, sStart = total - 2.0;
    const double Fold = 6.5 + lift;
    std::vector<V3> rough;
    // Starts 0.3 mm outside the wall at the fold's height, so the Newton steps reach it from
    // outside. side is +1 for the outer wall, which may carry the steep flank, and -1 for the
    // inner one.
    const auto wall = [&](double s, double side) {
        V3 c, t, n;
        field.Frame(s, c, t, n);
        const double half = side > 0.0 ? field.OuterHalfWidth(Fold) : field.RidgeHalfWidth(Fold);
        const V3 p = c + (side * (half + 0.3)) * n;
        return V3{p.x, p.y, Fold};
    };
    // Over the ridge at arc length s, from the side `from` (+1 outer) to the other.
    const auto over = [&](double s, double from, int count, std::vector<V3>& out) {
        V3 c, t, n;
        field.Frame(s, c, t, n);
        // Half an ellipse from wall height over the crest at the gingiva's height. Both end points
        // are left out since the wall runs supply them; doubled points would add segments of no
        // length.
        for (int k = 1; k < count; ++k) {
            const double a = Pi * k / count;
            const double o = from * std::cos(a) * (field.RidgeHalfWidth(Fold) + 0.3);
            const double z = Fold + (Gingiva - Fold) * std::sin(a);
            const V3 p = c + o * n;
            out.push_back({p.x, p.y, z});
        }
    };
    constexpr int Along = 400;
    // The outer fold from the end at large arc length (the right of the
    // front seen from above... the arch's direction decides) to the other.
    for (int k = 0; k <= Along; ++k)
        rough.push_back(wall(sStart + (sEnd - sStart) * k / Along, 1.0));
    if (field.Upper()) {
        // Up over the ridge onto the palate, across its back, over the other ridge.
        std::vector<V3> side1, side2;
        over(sEnd, 1.0, 20, side1);
        over(sStart, 1.0, 20, side2);
        const size_t half1 = side1.size() / 2, half2 = side2.size() / 2;
        // Each climb has 19 points and index 9 is the crest. The path takes the first nine up to
        // it, crosses the palate between the two crests, and then walks the other side's first
        // nine backwards, from the crest down to the outer wall where the loop began.
        rough.insert(rough.end(), side1.begin(), side1.begin() + static_cast<long>(half1));
        const V3 from = side1[half1], to = side2[half2];
        const double y = std::max(from.y, to.y) + 1.0;
        for (int k = 0; k <= 60; ++k) {
            const double f = static_cast<double>(k) / 60.0;
            const double x = from.x + f * (to.x - from.x);
            rough.push_back({x, y, field.PalateHeight(x, y) + 1.0});
        }
        for (size_t k = half2; k-- > 0;)
            rough.push_back(side2[k]);
    } else {
        over(sEnd, 1.0, 40, rough);
        for (int k = 0; k <= Along; ++k)
            rough.push_back(wall(sEnd + (sStart - sEnd) * k / Along, -1.0));
        over(sStart, -1.0, 40, rough);
    }
    // Onto the surface, then evenly spaced and onto the surface again.
    for (V3& p : rough)
        p = field.Project(p, 40, 0.5);
    // One entry more than points, as the last one includes the segment back to the first point;
    // the loop is closed, and its spacing must cover that segment too.
    std::vector<double> len(rough.size() + 1, 0.0);
    for (size_t i = 0; i < rough.size(); ++i)
        len[i + 1] = len[i] + Norm(rough[(i + 1) % rough.size()] - rough[i]);
    std::vector<V3> out;
    size_t j = 0;
    // phase shifts all points along the loop by that part of one spacing. Targets grow with k, so
    // j just moves forward. At phase 1 the last target is the full length, which lies on the
    // closing segment, whose end point wraps round to rough[0].
    for (int k = 0; k < points; ++k) {
        const double target = len.back() * (k + phase) / points;
        while (j + 1 < rough.size() && len[j + 1] < target)
            ++j;
        const V3 a = rough[j], b = rough[(j + 1) % rough.size()];
        const double f = std::clamp((target - len[j]) / std::max(1e-12, len[j + 1] - len[j]), 0.0, 1.0);
        out.push_back(field.Project(a + f * (b - a), 20, 0.2));
    }
    return out;
}

}   // namespace

SyntheticJawModel MakeJaw(const JawSpec& spec, int contourPoints)
{
    const JawField field(spec);
    // The cell that gives about the wanted count: triangles grow with the
    // inverse square of the cell.
    constexpr double Coarse = 1.2;
    const int coarse = CountTriangles(field, Coarse);
    // Quadrupling the count halves the cell: if the coarse pass gives 10000 triangles and 40000
    // are wanted, the cell is 1.2 x sqrt(1/4) = 0.6. Requests below 1000 are raised to 1000, which
    // keeps the root finite.
    double cell = Coarse * std::sqrt(static_cast<double>(coarse) / std::max(1000, spec.triangles));
    if (field.PostOf())
        cell = std::min(cell, field.NarrowestSlot() / 1.15);
    // With a post the cell has been limited so that the slot's narrowest place spans at least 1.15
    // cells; a wider cell could step over the slot and weld post and crown together. The mesh may
    // then have more triangles than asked for.
    RawMesh raw = MarchTetrahedra(field, cell);
    ProjectAndRelax(raw, field, cell, 4);

    // The lower edge ragged by up to 0.4 mm, smooth over a few millimetres.
    const uint32_t seed = spec.seed;
    for (size_t v = 0; v < raw.points.size(); ++v)
        if (raw.border[v]) {
            // 48 knots of 7.5° each around a point inside the arch. The index is taken modulo 48,
            // so the value at -180° meets the one at +180° without a step.
            const double angle = std::atan2(raw.points[v].y - 15.0, raw.points[v].x);
            const double f = (angle + Pi) / (2.0 * Pi) * 48.0;
            const int k = static_cast<int>(std::floor(f));
            const double g = SmoothStep(0.0, 1.0, f - k);
            const double r0 = Hash(static_cast<uint64_t>(k % 48), 9u, seed),
                         r1 = Hash(static_cast<uint64_t>((k + 1) % 48), 9u, seed);
            // The interpolated hash lies between -1 and 1, so the edge is lowered by 0 to 0.4 mm
            // and not raised above the base plane.
            raw.points[v].z -= 0.2 * (1.0 + (1.0 - g) * r0 + g * r1);
        }

    // Scanner noise; then the creases the grid leaves in grooves narrower
    // than a cell smoothed away.
    constexpr double Noise = 0.01;
    for (size_t v = 0; v < raw.points.size(); ++v) {
        V3& p = raw.points[v];
        p.x += Noise * Hash(v, 1u, seed + 2);
        p.y += Noise * Hash(v, 2u, seed + 3);
        p.z += Noise * Hash(v, 3u, seed + 4);
    }
    // Comes after the noise so that the creases are judged on the shape that will be delivered;
    // only the rotation follows, and that does not change angles between triangles.
    SmoothCreases(raw);

    SyntheticJawModel model;
    model.cell = static_cast<float>(cell);
    const double tilt = std::clamp(static_cast<double>(spec.tiltDeg), 0.0, 30.0) * Pi / 180.0;
    // From here on positions leave the jaw frame. The field knows the jaw frame only, so anything
    // measured on it below is rotated once, at the end, and nothing rotated may be passed back to
    // it.
    const Rotation rotate(tilt, Uniform(seed, 31u, -0.35, 0.35) * Pi);
    const V3 axis = rotate({0.0, 0.0, 1.0});
    model.axis = {static_cast<float>(axis.x), static_cast<float>(axis.y), static_cast<float>(axis.z)};

    CObjTriMesh& mesh = model.mesh;
    mesh.m_vPoints.resize(raw.points.size());
    for (size_t v = 0; v < raw.points.size(); ++v) {
        const V3 q = rotate(raw.points[v]);
        CORVAPt& pt = mesh.m_vPoints[v];
        pt.x = static_cast<float>(q.x);
        pt.y = static_cast<float>(q.y);
        pt.z = static_cast<float>(q.z);
    }
    mesh.m_vTriangles.reserve(raw.triangles.size());
    for (const auto& t : raw.triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();

    const std::vector<V3> path = ContourPath(field, std::max(contourPoints, 16),
                                             std::clamp(static_cast<double>(spec.contourLift), -3.0, 3.0),
                                             std::clamp(static_cast<double>(spec.contourPhase), 0.0, 1.0));
    model.contour.ReservePoints(static_cast<int>(path.size()));
    for (const V3& p : path) {
        const V3 q = rotate(p);
        CORVAPt pt;
        pt.x = static_cast<float>(q.x);
        pt.y = static_cast<float>(q.y);
        pt.z = static_cast<float>(q.z);
        pt.nx = -model.axis[0];
        pt.ny = -model.axis[1];
        pt.nz = -model.axis[2];
        model.contour.AddPoint(pt);
    }
    // Counter-clockwise seen along the axis.
    double area = 0.0;
    // Twice the signed area of the path seen from above in the jaw frame, positive when
    // counter-clockwise. It uses the unrotated path, because the tilt would distort the plan view.
    for (size_t i = 0; i < path.size(); ++i) {
        const V3& a = path[i];
        const V3& b = path[(i + 1) % path.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0.0)
        model.contour.ReverseOrder();
    model.contour.ComputeBoundingBox();

    for (const Tooth& tooth : field.Teeth()) {
        // Down the jaw's axis from above the crown to its surface (the field's
        // zero level), in steps of 0.01 mm.
        V3 onCrown{tooth.centre.x, tooth.centre.y, tooth.top + 1.0};
        while (onCrown.z > Gingiva && field(onCrown) > 0.0)
            onCrown.z -= 0.01;
        const V3 top = rotate(onCrown);
        model.crowns.push_back({{static_cast<float>(top.x), static_cast<float>(top.y), static_cast<float>(top.z)},
                                static_cast<CrownKind>(tooth.kind),
                                tooth.position});
    }

    // Covers all 14 places, standing or not: over a missing tooth the search falls on to the ridge
    // or a post there. It starts at the field's upper bound, above any crown.
    for (int k = 0; k < 14; ++k) {
        double width = 0.0;
        V3 c, t, n;
        field.Frame(field.ArchPosition(k, width), c, t, n);
        V3 on{c.x, c.y, field.High().z};
        while (on.z > BaseZ && field(on) > 0.0)
            on.z -= 0.01;
        const V3 top = rotate(on);
        model.archTops[static_cast<size_t>(k)] = {static_cast<float>(top.x), static_cast<float>(top.y),
                                                  static_cast<float>(top.z)};
    }

    const auto toFloat = [](const V3& v) {
        return std::array<float, 3>{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    };
    // The V-notches: from 1.2 mm under the lower crown's top (where its
    // rounding begins) down to where the crowns meet.
    for (const auto& pair : field.Leaning()) {
        const Tooth &a = *field.ToothAt(pair[0]), &b = *field.ToothAt(pair[1]);
        JawNotch notch;
        notch.first = pair[0];
        notch.second = pair[1];
        const double opening = std::min(field.CrownTop(a), field.CrownTop(b)) - 1.2;
        const V3 u = (1.0 / Norm(V3{b.centre.x - a.centre.x, b.centre.y - a.centre.y, 0.0})) *
                     V3{b.centre.x - a.centre.x, b.centre.y - a.centre.y, 0.0};
        // Ends up as the lowest height at which the gap is still at least 0.2 mm. If the crowns
        // are closer than that at the opening already, it stays there and the notch has depth 0
        // and a single middle point.
        double bottom = opening;
        for (double z = opening;; z -= 0.01) {
            double from = 0.0, to = 0.0;
            field.GapBetween(a, b, z, from, to);
            // Exact comparison is fine, as z has just been set from `opening`; it picks out the
            // first pass, so the width is the one at the mouth.
            if (z == opening)
                notch.width = static_cast<float>(to - from);
            if (to - from < 0.2 || z < Gingiva - 2.0)
                break;
            bottom = z;
        }
        notch.depth = static_cast<float>(opening - bottom);
        // Points run from the opening downwards: a depth of 1.1 mm gives five, at 0, 0.25, 0.5,
        // 0.75 and 1.0 below it.
        for (double z = opening; z >= bottom; z -= 0.25) {
            double from = 0.0, to = 0.0;
            field.GapBetween(a, b, z, from, to);
            const V3 middle = V3{a.centre.x, a.centre.y, z} + (0.5 * (from + to)) * u;
            notch.middle.push_back(toFloat(rotate(middle)));
        }
        notch.across = toFloat(rotate(u));
        model.notches.push_back(std::move(notch));
    }
    if (field.Spaced()[0] >= 0) {
        const Tooth &a = *field.ToothAt(field.Spaced()[0]), &b = *field.ToothAt(field.Spaced()[1]);
        const double z = JawField::MidCrown(a, b);
        const V3 u = (1.0 / Norm(V3{b.centre.x - a.centre.x, b.centre.y - a.centre.y, 0.0})) *
                     V3{b.centre.x - a.centre.x, b.centre.y - a.centre.y, 0.0};
        double from = 0.0, to = 0.0;
        field.GapBetween(a, b, z, from, to);
        JawNotch& spacing = model.spacing;
        spacing.first = a.position;
        spacing.second = b.position;
        spacing.width = static_cast<float>(to - from);
        spacing.middle.push_back(toFloat(rotate(V3{a.centre.x, a.centre.y, z} + (0.5 * (from + to)) * u)));
        spacing.across = toFloat(rotate(u));
    }
    // The steep flank, 1 mm under the contour.
    if (spec.flankDeg > 0.0f) {
        // Repeats ContourPath's fold height, 6.5 plus the limited lift, and goes 1 mm below; the
        // two must change together. With a lift of at most 3 this is 8.5 at most, which is
        // FlankTop, so the samples stay on the straight part of the wall.
        const double z = 6.5 + std::clamp(static_cast<double>(spec.contourLift), -3.0, 3.0) - 1.0;
        for (int k = 1; k <= 12; ++k) {
            V3 c, t, n;
            field.Frame(field.ArchLength() * (0.1 + 0.8 * (k - 1) / 11.0), c, t, n);
            V3 p = c + field.OuterHalfWidth(z) * n;
            p.z = z;
            // Projected sideways only, so each sample keeps the height at which the flank is to be
            // checked. The 12 samples cover 10 % to 90 % of the arch and leave out its rounded
            // ends.
            p = field.Project(p, 40, 0.2, true);
            model.flank.at.push_back(toFloat(rotate(p)));
            model.flank.outward.push_back(toFloat(rotate(n)));
        }
    }

    // A post exists only if a slot tooth was found, so SlotTooth() is a valid index inside this
    // branch. Without a post the slot keeps its defaults.
    if (const Post* post = field.PostOf()) {
        const Tooth& tooth = field.Teeth()[static_cast<size_t>(field.SlotTooth())];
        JawSlot& slot = model.slot;
        slot.width = spec.post.slotWidth;
        slot.depth = static_cast<float>(field.SlotDepthTop() - SlotBottom);
        // Across: from the post's axis towards the tooth's centre, level.
        for (double h = SlotBottom; h <= field.SlotDepthTop() + 1e-9; h += 0.5) {
            const double along = (Gingiva + h - post->base.z) / post->dir.z;
            const V3 axisPoint = post->base + along * post->dir;
            V3 across = V3{tooth.centre.x, tooth.centre.y, axisPoint.z} - axisPoint;
            across = (1.0 / Norm(across)) * across;
            // The slot's middle: past the post's surface by half the gap
            // measured along the same line.
            const V3 surface = axisPoint + post->radius * across;
            double gap = 0.0;
            // Walks outwards from the post in 0.005 mm steps until it enters the crown, and gives
            // up at 3 mm so that a line passing beside the crown cannot run on.
            while (gap < 3.0 && field.ToothDistance(tooth, surface + (gap + 0.005) * across) > 0.0)
                gap += 0.005;
            const V3 middle = rotate(surface + (0.5 * gap) * across);
            slot.middle.push_back(
                {static_cast<float>(middle.x), static_cast<float>(middle.y), static_cast<float>(middle.z)});
            const V3 a = rotate(across);
            // Overwritten at each height, so the direction returned is the one at the top of the
            // slot. For a tilted post it changes slightly from height to height.
            slot.across = {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
        }
    }
    return model;
}

const std::vector<JawFamilyMember>& JawFamily()
{
    // A function-local static: built at the first call, once even if several threads call
    // together, and kept to the end of the program, so callers may hold the reference.
    static const std::vector<JawFamilyMember> family = [] {
        std::vector<JawFamilyMember> f;
        const auto add = [&](std::string name, JawArch arch, Dentition dentition, bool undercuts, float tilt,
                             uint32_t seed, std::vector<int> missing = {}, int postGap = -1,
                             ImplantPostSpec post = {}) {
            JawSpec s;
            s.arch = arch;
            s.dentition = dentition;
            s.cervicalUndercuts = undercuts;
            s.tiltDeg = tilt;
            s.seed = seed;
            s.missingTeeth = std::move(missing);
            s.postGap = postGap;
            s.post = post;
            s.triangles = 30000;
            f.push_back({std::move(name), std::move(s)});
        };
        ImplantPostSpec straight;
        straight.present = true;
        straight.diameter = 4.0f;
        straight.height = 8.0f;
        straight.tiltDeg = 8.0f;
        straight.slotWidth = 0.85f;
        ImplantPostSpec tilted;
        tilted.present = true;
        tilted.diameter = 4.8f;
        tilted.height = 7.5f;
        tilted.tiltDeg = 18.0f;
        tilted.slotWidth = 0.8f;
        add("UpperEdentulous", JawArch::Upper, Dentition::Edentulous, false, 8.0f, 11u);
        add("LowerEdentulous", JawArch::Lower, Dentition::Edentulous, false, 15.0f, 12u);
        add("UpperDentate", JawArch::Upper, Dentition::Dentate, true, 12.0f, 13u);
        add("LowerDentate", JawArch::Lower, Dentition::Dentate, true, 20.0f, 14u);
        add("UpperDentateNoUndercuts", JawArch::Upper, Dentition::Dentate, false, 5.0f, 15u);
        add("UpperPartial", JawArch::Upper, Dentition::Partial, true, 10.0f, 16u, {3, 10});
        add("LowerPartial", JawArch::Lower, Dentition::Partial, true, 25.0f, 17u, {2, 11, 12});
        add("UpperPartialSteep", JawArch::Upper, Dentition::Partial, true, 25.0f, 18u, {1, 5, 12});
        add("LowerPartialNoUndercuts", JawArch::Lower, Dentition::Partial, false, 6.0f, 19u, {4, 9});
        // The post's gap is named twice, in the missing list and as postGap, and the two have to
        // agree. Here the post stands at position 1 with its slot beside tooth 2; in the lower one
        // it stands at 12 beside tooth 11.
        add("UpperPartialImplant", JawArch::Upper, Dentition::Partial, true, 14.0f, 20u, {1, 10}, 1, straight);
        add("LowerPartialImplant", JawArch::Lower, Dentition::Partial, true, 18.0f, 21u, {3, 12}, 12, tilted);
        add("LowerDentateSteep", JawArch::Lower, Dentition::Dentate, false, 24.0f, 22u);
        return f;
    }();
    return family;
}

const std::vector<JawFamilyMember>& HardJawFamily()
{
    static const std::vector<JawFamilyMember> family = [] {
        std::vector<JawFamilyMember> f;
        // Returns a reference to the newest entry, which the next call may invalidate when the
        // vector grows. Finish setting one member's fields before adding another, as the code
        // below does.
        const auto add = [&](std::string name, JawArch arch, Dentition dentition, float tilt, uint32_t seed,
                             std::vector<int> missing = {}) -> JawSpec& {
            JawSpec s;
            s.arch = arch;
            s.dentition = dentition;
            s.cervicalUndercuts = dentition != Dentition::Edentulous;
            s.tiltDeg = tilt;
            s.seed = seed;
            s.missingTeeth = std::move(missing);
            s.triangles = 30000;
            f.push_back({std::move(name), std::move(s)});
            return f.back().spec;
        };
        const auto post = [](float width, float tilt) {
            ImplantPostSpec p;
            p.present = true;
            p.diameter = 4.0f;
            p.height = 8.0f;
            p.tiltDeg = tilt;
            p.slotWidth = width;
            return p;
        };
        // A straight post keeps the slot's width from its bottom up, so the
        // mesher's cell need resolve no narrower place.
        JawSpec& near = add("UpperPartialPostNear", JawArch::Upper, Dentition::Partial, 12.0f, 31u, {1, 10});
        // Set for a slot of 0.5 mm, which holds the mesher's cell to about 0.43 mm. With tilt 0
        // the post's axis is parallel to +z, the case for which SlotGap has its own base vector.
        near.cervicalUndercuts = false;
        near.postGap = 1;
        near.post = post(0.5f, 0.0f);
        JawSpec& wide = add("LowerPartialPostWide", JawArch::Lower, Dentition::Partial, 16.0f, 32u, {3, 12});
        wide.postGap = 12;
        wide.post = post(1.0f, 14.0f);
        // Fine enough for notches of a millimetre.
        JawSpec& upperNotches = add("UpperPartialNotches", JawArch::Upper, Dentition::Partial, 10.0f, 33u, {2, 11});
        upperNotches.cervicalUndercuts = false;
        // A lean above 0 does two things: it replaces the random 7 to 13° beside the gaps and
        // makes the field record the notches that MakeJaw measures.
        upperNotches.gapLeanDeg = 10.0f;
        upperNotches.triangles = 120000;
        JawSpec& lowerNotches = add("LowerPartialNotches", JawArch::Lower, Dentition::Partial, 14.0f, 34u, {2, 11});
        lowerNotches.cervicalUndercuts = false;
        lowerNotches.gapLeanDeg = 9.5f;
        lowerNotches.triangles = 120000;
        JawSpec& spaced = add("UpperDentateSpaced", JawArch::Upper, Dentition::Dentate, 10.0f, 35u);
        // Sets crowns 2 and 3 apart. Both have to stand for this to take effect, which a dentate
        // jaw ensures.
        spaced.spacedAfter = 2;
        spaced.triangles = 100000;
        // A scan coarser than the work model the block-out remeshes.
        add("LowerEdentulousCoarse", JawArch::Lower, Dentition::Edentulous, 12.0f, 36u).triangles = 12000;
        add("LowerDentateSteepFlank", JawArch::Lower, Dentition::Dentate, 10.0f, 37u).flankDeg = 4.0f;
        // Nearly vertical outer walls with the contour low on them, 2 mm under
        // the usual fold, and high, 0.8 mm over it.
        JawSpec& lowFold = add("LowerEdentulousSteepFlank", JawArch::Lower, Dentition::Edentulous, 10.0f, 45u);
        // Contour at 6.5 - 2 = 4.5 mm, where 1° of lean gives a half width of about 9.07, hardly
        // more than the 9.0 at FlankTop. The upper one's contour lies at 7.3 mm.
        lowFold.flankDeg = 1.0f;
        lowFold.contourLift = -2.0f;
        JawSpec& highFold = add("UpperEdentulousSteepFlank", JawArch::Upper, Dentition::Edentulous, 10.0f, 46u);
        highFold.flankDeg = 2.0f;
        highFold.contourLift = 0.8f;
        return f;
    }();
    return family;
}

// The same gaps and post position as UpperPartialImplant, with its own tilt and slot and about
// 250000 triangles. It is kept out of both families, so loops over those do not pay for meshing
// it.
JawSpec LargePartialJaw()
{
    JawSpec s;
    s.arch = JawArch::Upper;
    s.dentition = Dentition::Partial;
    s.cervicalUndercuts = true;
    s.missingTeeth = {1, 10};
    s.postGap = 1;
    s.post.present = true;
    s.post.diameter = 4.0f;
    s.post.height = 8.0f;
    s.post.tiltDeg = 12.0f;
    s.post.slotWidth = 0.75f;
    s.tiltDeg = 15.0f;
    s.triangles = 250000;
    s.seed = 250u;
    return s;
}

}   // namespace orvena::test
