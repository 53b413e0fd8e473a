// Packed3 stands in for btVector3 and Vector3 in the wheel step, so each of its
// operations must give the bits theirs give: for ordinary values, signed zeros,
// values far apart in size, denormals, infinities and NaN, and for a frame turned
// and moved as btTransform (or a Quaternion and a position) turns and moves a point.
#include "platform/physics/internal/Packed3.h"
#include "../support/FloatBits.h"

#include <LinearMath/btMinMax.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

using namespace engine;

namespace {

using testsupport::Bits;

// Compares bit patterns, because == would call 0 and -0 equal and a NaN different from itself. The
// fourth float must be +0 exactly; even -0 fails, since its sign bit is set.
void ExpectSameBits(const btVector3& want, Packed3 got, const std::string& what) {
    const btVector3 g = got.Bt();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bits(want[i]), Bits(g[i])) << what << " [" << i << "]: want " << want[i] << ", got " << g[i];
    EXPECT_EQ(Bits(g[3]), 0u) << what << ": the fourth float";
}

// Only three components are taken from the wanted vector, while the fourth float of the result is
// still held to zero by the overload above.
void ExpectSameBits(const Vector3& want, Packed3 got, const std::string& what) {
    ExpectSameBits(btVector3(want.x, want.y, want.z), got, what);
}

void ExpectSameBits(float want, float got, const std::string& what) {
    EXPECT_EQ(Bits(want), Bits(got)) << what << ": want " << want << ", got " << got;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
// The smallest positive float; any operation that flushes denormals to zero shows up as a
// difference in bits.
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
const float kNaN = std::nanf("");

struct PairCase {
    const char* what;
    btVector3 a, b;
    float s;
};

// Bullet's own operators give the expected bits for most operations, worked out at run time from
// the same inputs. Normalising is the exception: there Packed3 has to match the engine's Vector3.
TEST(Packed3Test, OperationsGiveTheBitsOfBulletsAndTheEnginesVectors) {
    // Some rows are chosen for what they do to an operation. In "far apart in size" 1e30 * 1e20
    // overflows to infinity while -3e-30 * 1e20 stays finite, so one vector holds both outcomes.
    // The vector too short to normalise is about 2.2e-6 long.
    const PairCase cases[] = {
        {"ordinary", {0.3f, -1.7f, 2.25f}, {-0.61f, 0.05f, 9.5f}, 0.37f},
        {"signed zeros", {-0.0f, 0.0f, -0.0f}, {0.0f, -0.0f, -0.0f}, -0.0f},
        {"far apart in size", {1e30f, -3e-30f, 7.0f}, {-2e-25f, 4e28f, 1e-3f}, 1e20f},
        {"denormals", {kDenormal, -kDenormal, 1e-38f}, {3.0f * kDenormal, 1e-39f, -kDenormal}, 0.5f},
        {"a unit vector and a near-parallel one", {0.0f, 1.0f, 0.0f}, {1e-4f, 0.99999f, -2e-4f}, 1.0f},
        {"too short to normalise", {1e-6f, -2e-6f, 0.0f}, {3.0f, 4.0f, 12.0f}, 2.0f},
        {"infinities", {kInf, -1.0f, 2.0f}, {1.0f, -kInf, kInf}, 3.0f},
        {"NaN", {kNaN, 1.0f, -2.0f}, {0.5f, kNaN, 4.0f}, kNaN},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Packed3 a = Packed3::Of(c.a), b = Packed3::Of(c.b);
        ExpectSameBits(c.a + c.b, a + b, "a + b");
        ExpectSameBits(c.a - c.b, a - b, "a - b");
        ExpectSameBits(-c.a, -a, "-a");
        ExpectSameBits(c.a * c.s, a * c.s, "a * s");
        ExpectSameBits(c.a * c.b, Scale(a, b), "Scale(a, b)");
        ExpectSameBits(c.a.cross(c.b), Cross(a, b), "Cross(a, b)");
        ExpectSameBits(c.a.dot(c.b), Dot(a, b), "Dot(a, b)");
        ExpectSameBits(c.a.length(), Length(a), "Length(a)");
        // setMin and setMax change the vector they are called on, so each starts from a copy of a
        // and takes b. That order matters: comparisons with NaN are false, so which operand
        // survives depends on which side it stands.
        btVector3 lo = c.a, hi = c.a;
        lo.setMin(c.b);
        hi.setMax(c.b);
        ExpectSameBits(lo, Min(a, b), "Min(a, b)");
        ExpectSameBits(hi, Max(a, b), "Max(a, b)");
        const Vector3 va(c.a.x(), c.a.y(), c.a.z()), vb(c.b.x(), c.b.y(), c.b.z());
        ExpectSameBits(va.Normalized(), Normalized(a), "Normalized(a)");
        // Normalises a cross product, where rounding in the first step carries into the second.
        // The near-parallel pair gives a product only about 2.2e-4 long.
        ExpectSameBits(Vector3::Cross(va, vb).Normalized(), Normalized(Cross(Packed3::Of(va), Packed3::Of(vb))), "from Vector3");
        // Bit i stands for component i. In the ordinary case a <= b holds for y and z, giving 6,
        // and a >= b for x alone, giving 1. A NaN on either side clears the bit in both masks: the
        // NaN case gives 4 and 0.
        unsigned le = 0, ge = 0;
        for (int i = 0; i < 3; ++i) {
            le |= static_cast<unsigned>(c.a[i] <= c.b[i]) << i;
            ge |= static_cast<unsigned>(c.a[i] >= c.b[i]) << i;
        }
        EXPECT_EQ(LessEqualBits(a, b), le);
        EXPECT_EQ(GreaterEqualBits(a, b), ge);
    }
}

TEST(Packed3Test, AFrameTurnsAndMovesAsTheTransformDoes) {
    const struct {
        const char* what;
        btTransform xf;
    } frames[] = {
        {"identity", btTransform::getIdentity()},
        {"turned and moved", btTransform(btQuaternion(btVector3(0.3f, 1.0f, -0.2f).normalized(), 0.7f), btVector3(1200.5f, -0.5f, 37.25f))},
        {"upside down, far off", btTransform(btQuaternion(btVector3(1.0f, 0.0f, 0.1f).normalized(), 3.1f), btVector3(-4e4f, 2e3f, 9e4f))},
    };
    // The last point is large in x and y and tiny in z, so the sums round heavily and adding the
    // terms in another order can change the last bits.
    const btVector3 points[] = {{0.0f, 0.0f, 0.0f}, {0.41f, -0.33f, 1.9f}, {-0.0f, 1e-7f, -250.0f}, {3e5f, -2e5f, 1e-3f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        const PackedFrame frame = PackedFrame::Of(f.xf);
        const PackedFrame inverse = PackedFrame::Of(f.xf.inverse());
        // The quaternion is extracted from the matrix and rounds on the way, so turning by it need
        // not give the transform's bits. The pose is therefore checked against origin + q * v, not
        // against f.xf * p.
        const btQuaternion r = f.xf.getRotation();
        const Quaternion q(r.x(), r.y(), r.z(), r.w());
        const Vector3 origin(f.xf.getOrigin().x(), f.xf.getOrigin().y(), f.xf.getOrigin().z());
        const PackedFrame pose = PackedFrame::Of(q, origin);
        for (const btVector3& p : points) {
            ExpectSameBits(f.xf * p, frame.Apply(Packed3::Of(p)), "Apply");
            ExpectSameBits(f.xf.getBasis() * p, frame.Turn(Packed3::Of(p)), "Turn");
            // The inverse is taken by Bullet on both sides; what is compared is how its matrix and
            // origin are loaded and applied.
            ExpectSameBits(f.xf.inverse() * p, inverse.Apply(Packed3::Of(p)), "Apply of the inverse");
            const Vector3 v(p.x(), p.y(), p.z());
            ExpectSameBits(origin + q * v, pose.Apply(Packed3::Of(v)), "Apply of a pose");
            ExpectSameBits(q * v, pose.Turn(Packed3::Of(v)), "Turn of a pose");
        }
    }
}

} // namespace
