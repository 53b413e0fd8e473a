/*
 * Builds, combines and applies 4x4 matrices stored by column: m[c][row], with the axes of an
 * affine matrix in m[0] to m[2] and its translation in m[3]. Vectors are columns on the right, so
 * a * b applies b first. The projection builders write just some entries and leave the rest as
 * default construction set them. Inverse and Determinant share one cofactor expansion that reads
 * the 16 floats as a flat array.
 */
#include "platform/math/Matrix4x4.h"

#include "platform/math/Bounds.h"
#include "platform/math/Mathf.h"

#include <cmath>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace engine {

Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    Matrix4x4 out;
    // Each column is a scaled axis turned by r, so scale acts first, then rotation, then
    // translation. Without rotation, s.x = 2 and t.x = 5 take x = 1 to 7.
    const Vector3 cx = r * Vector3(s.x, 0, 0), cy = r * Vector3(0, s.y, 0), cz = r * Vector3(0, 0, s.z);
    out.m[0][0] = cx.x; out.m[0][1] = cx.y; out.m[0][2] = cx.z; out.m[0][3] = 0;
    out.m[1][0] = cy.x; out.m[1][1] = cy.y; out.m[1][2] = cy.z; out.m[1][3] = 0;
    out.m[2][0] = cz.x; out.m[2][1] = cz.y; out.m[2][2] = cz.z; out.m[2][3] = 0;
    out.m[3][0] = t.x;  out.m[3][1] = t.y;  out.m[3][2] = t.z;  out.m[3][3] = 1;
    return out;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& t) { return TRS(t, Quaternion::Identity(), Vector3::One()); }

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float n, float f) {
    Matrix4x4 p;
    // Cotangent of half the vertical angle: 90 degrees gives 1, and an aspect of 2 then makes the
    // x scale 0.5.
    const float y = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    p.m[0][0] = y / aspect;
    p.m[1][1] = y;
    // Left-handed view (+z forward) into GL's -1..1 depth.
    p.m[2][2] = (f + n) / (f - n);
    // Copies view z into w, so the later divide shrinks things with distance. For n = 1 and f = 3
    // the depth scale is 2 and the offset -3: z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1.
    p.m[2][3] = 1.0f;
    p.m[3][2] = -2.0f * f * n / (f - n);
    p.m[3][3] = 0.0f;
    return p;
}

Matrix4x4 Matrix4x4::Orthographic(float halfHeight, float aspect, float n, float f) {
    Matrix4x4 p;
    p.m[0][0] = 1.0f / (halfHeight * aspect);
    p.m[1][1] = 1.0f / halfHeight;
    // Depth is linear here: n = 1 and f = 3 give scale 1 and offset -2, taking z = 1 to -1 and z =
    // 3 to 1.
    p.m[2][2] = 2.0f / (f - n);
    p.m[3][2] = -(f + n) / (f - n);
    return p;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
#if defined(__SSE2__) || defined(_M_X64)
    // A result column is this matrix's columns weighted by o's column: the
    // four rows of an entry's sum go side by side, each lane adding from 0 in
    // the order k = 0..3 with the same IEEE operations as the plain loop
    // below, so the bits are the loop's (which the compiler kept as loops).
    const __m128 a0 = _mm_loadu_ps(m[0]), a1 = _mm_loadu_ps(m[1]), a2 = _mm_loadu_ps(m[2]), a3 = _mm_loadu_ps(m[3]);
    for (int c = 0; c < 4; ++c) {
        // Adding to zero is not redundant: it turns a first product of -0 into +0, as the scalar
        // loop's starting value does.
        __m128 s = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(a0, _mm_set1_ps(o.m[c][0])));
        s = _mm_add_ps(s, _mm_mul_ps(a1, _mm_set1_ps(o.m[c][1])));
        s = _mm_add_ps(s, _mm_mul_ps(a2, _mm_set1_ps(o.m[c][2])));
        s = _mm_add_ps(s, _mm_mul_ps(a3, _mm_set1_ps(o.m[c][3])));
        _mm_storeu_ps(r.m[c], s);
    }
#else
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            // Float addition is not associative, so a changed order of k would break the bit match
            // with the SSE2 branch.
            for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
            r.m[c][row] = s;
        }
#endif
    return r;
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    // Ignores the fourth row, so it is exact for affine matrices; a projection needs
    // MultiplyPoint.
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const Vector3 v = MultiplyPoint3x4(p);
    const float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    // With w = 0, as for a point in the eye plane of a perspective matrix, the undivided vector
    // comes back. A negative w still divides, which mirrors points behind the eye.
    return w != 0.0f ? v / w : v;
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    // Leaves out translation, as suits directions and offsets. Scale still applies, so a unit
    // vector may not stay unit length.
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::Transposed() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.m[c][row] = m[row][c];
    return r;
}

namespace {
// Cofactor expansion on a flat column-major array: fills the adjugate, returns the determinant.
float Cofactors(const float* a, float* inv) {
    // Every entry is a signed 3x3 minor, already placed transposed. Entries are written while a is
    // still being read, so a and inv must not overlap. For a diagonal of 2, 4, 5, 1 this one is 4
    // * 5 * 1 = 20.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The first column of a times the first row of the adjugate. In the diagonal example that is 2
    // * 20 = 40, and the inverse entry becomes 20 / 40 = 0.5.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

bool Invert(const float* a, float* inv) {
    float det = Cofactors(a, inv);
    // Refuses just an exact zero, infinity or NaN; a nearly singular matrix passes and yields very
    // large entries. After a refusal inv holds the undivided adjugate, which the caller must
    // discard.
    if (det == 0.0f || !std::isfinite(det)) return false;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) inv[i] *= det;
    return true;
}
} // namespace

Matrix4x4 Matrix4x4::Inverse() const {
    Matrix4x4 r;
    // The result does not tell the caller that inversion failed; Determinant can be checked
    // beforehand where that matters.
    if (!Invert(&m[0][0], &r.m[0][0])) return Matrix4x4{};
    return r;
}

float Matrix4x4::Determinant() const {
    float adjugate[16];
    return Cofactors(&m[0][0], adjugate);
}

Bounds Matrix4x4::TransformBounds(const Bounds& local) const {
    const Vector3 c = MultiplyPoint3x4(local.center);
    const Vector3 e = local.extents;
    Vector3 ext;
    // Absolute values add up the farthest reach of the corners along each axis without visiting
    // all eight. A box with extents of 1 turned 45 degrees about z gets 0.707 + 0.707 = 1.414 in x
    // and y. The result encloses the turned box, so feeding it back through further rotations
    // keeps growing it; start from the local box each time.
    for (int row = 0; row < 3; ++row)
        ext[row] = std::fabs(m[0][row]) * e.x + std::fabs(m[1][row]) * e.y + std::fabs(m[2][row]) * e.z;
    Bounds b;
    b.center = c;
    b.extents = ext;
    return b;
}

} // namespace engine
