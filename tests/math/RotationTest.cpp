/*
 * Checks rotations and matrices against results obtained another way: products of single-axis
 * turns, the component formula, and a plain triple loop. Angles are in degrees, and in a product
 * the right-hand factor acts first. Different Euler triples can describe one rotation, so the
 * round trip compares the rotations and not the three numbers. The early tests allow for rounding,
 * while the last one compares the matrix product byte by byte.
 */
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace engine;

TEST(Rotation, EulerComposesYawPitchRoll) {
    // rotY * rotX * rotZ: roll first, then pitch, then yaw.
    const Quaternion q = Quaternion::Euler(30, 45, 60);
    const Quaternion manual =
        Quaternion::AngleAxis(45, Vector3::Up()) * Quaternion::AngleAxis(30, Vector3::Right()) *
        Quaternion::AngleAxis(60, Vector3::Forward());
    EXPECT_TRUE(q == manual);
    // Yaw of 90 turns forward (+z) to +x.
    EXPECT_TRUE(Quaternion::Euler(0, 90, 0) * Vector3::Forward() == Vector3(1, 0, 0));
    // Pitch of 90 turns forward down (-y): +x pitch tips the nose down.
    EXPECT_TRUE(Quaternion::Euler(90, 0, 0) * Vector3::Forward() == Vector3(0, -1, 0));
}

TEST(Rotation, ProductFollowsTheGivenFormula) {
    // Neither operand has unit length (the squared lengths are 0.95 and 0.91), so a product that
    // normalised its result would fail.
    const Quaternion a{0.1f, 0.2f, 0.3f, 0.9f}, b{-0.4f, 0.5f, 0.1f, 0.7f};
    const Quaternion p = a * b;
    EXPECT_FLOAT_EQ(p.x, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y);
    EXPECT_FLOAT_EQ(p.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z);
    EXPECT_FLOAT_EQ(p.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x);
    EXPECT_FLOAT_EQ(p.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

TEST(Rotation, EulerDecompositionRoundTrips) {
    // The triples include negative angles, which have to come back as an equivalent between 0 and
    // 360, and a pitch of 89, close to where yaw and roll turn about the same axis.
    const float angles[][3] = {{0, 0, 0},     {10, 20, 30},   {-10, 200, 5},  {45, 0, 0},    {0, 0, 170},
                               {89, 10, 0},   {-60, -120, 80}, {30, 359, 359}, {0, 180, 0},  {5, 90, 90}};
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << "," << a[1] << "," << a[2]);
        const Quaternion q = Quaternion::Euler(a[0], a[1], a[2]);
        const Vector3 e = q.EulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(e), q), 0.0f, 0.05f);
    }
}

TEST(Rotation, LookRotationAndMatrices) {
    // The direction is not of unit length, and looking along it is a yaw of 45 degrees, so up has
    // to stay up.
    const Quaternion look = Quaternion::LookRotation({1, 0, 1});
    EXPECT_TRUE(look * Vector3::Forward() == Vector3(1, 0, 1).Normalized());
    EXPECT_NEAR((look * Vector3::Up()).y, 1.0f, 1e-5f);
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    const Vector3 p{0.5f, -1, 2};
    // The scale differs on each axis, so the inverse has to undo scale, rotation and translation
    // in the right order to return the point.
    EXPECT_TRUE(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)) == p);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(Quaternion::Identity(), Quaternion::Euler(0, 90, 0), 0.5f),
                                  Quaternion::Euler(0, 45, 0)),
                0.0f, 0.05f);
}

// The product's bits are part of every world pose: each entry must be summed
// from 0 over k = 0..3 in that order, whatever form the code takes, including
// for signed zeros, values that overflow, denormals and non-finite entries.
TEST(Rotation, MatrixProductSumsEachEntryInOrderToTheBit) {
    // Entries are stored as m[column][row], so k walks along a row of a and down a column of b.
    auto reference = [](const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0.0f;
                for (int k = 0; k < 4; ++k) s += a.m[k][row] * b.m[c][k];
                r.m[c][row] = s;
            }
        return r;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The value depends on (col + row) % 4, so every row and every column holds each of the four
    // values once.
    auto filled = [](float a, float b, float c, float d) {
        Matrix4x4 x;
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) x.m[col][row] = (col + row) % 4 == 0 ? a : (col + row) % 4 == 1 ? b : (col + row) % 4 == 2 ? c : d;
        return x;
    };
    struct Case {
        const char* name;
        Matrix4x4 a, b;
    };
    // In the rounding case the first entry adds 1e8, 1, -1e8 and 3. The 1 is lost next to 1e8, so
    // summing in order gives 3, where the exact sum is 4.
    const Case cases[] = {
        {"poses", Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4}),
         Matrix4x4::TRS({-0.78f, 0.3f, 1.36f}, Quaternion::Euler(0, 0, 90), {0.66f, 0.22f, 0.66f})},
        {"rounding order", filled(1e8f, 1.0f, -1e8f, 3.0f), filled(1.0f, 1.0f, 1.0f, 1.0f)},
        {"signed zeros", filled(-0.0f, 0.0f, -0.0f, -1.0f), filled(0.0f, -0.0f, -0.0f, 0.0f)},
        {"overflow", filled(3e38f, 3e38f, -3e38f, 1.0f), filled(10.0f, 10.0f, 1.0f, -10.0f)},
        {"denormals", filled(tiny, -tiny, 1e-30f, 2.0f), filled(1e-10f, tiny, -1.0f, 0.5f)},
        {"infinity", filled(inf, 0.0f, 1.0f, -inf), Matrix4x4::Identity()},
        {"NaN", filled(nan, 1.0f, 2.0f, 3.0f), filled(0.0f, 1.0f, -0.0f, 2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix4x4 got = c.a * c.b;
        const Matrix4x4 want = reference(c.a, c.b);
        // Bytes are compared because == would treat 0 and -0 as equal and NaN as different from
        // itself.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(Matrix4x4)), 0);
        // Swapping the factors puts the special values on the other side too.
        const Matrix4x4 turned = c.b * c.a;
        const Matrix4x4 turnedWant = reference(c.b, c.a);
        EXPECT_EQ(std::memcmp(&turned, &turnedWant, sizeof(Matrix4x4)), 0);
    }
}
