#pragma once
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace engine {

struct Bounds;

// Column-major 4x4 matrix (m[column][row]), as OpenGL reads it.
struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    static Matrix4x4 Translate(const Vector3& t);
    // Perspective projection; the view space looks down +z (left-handed) and maps to GL clip space.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float nearPlane, float farPlane);
    static Matrix4x4 Orthographic(float halfHeight, float aspect, float nearPlane, float farPlane);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(const Vector3& p) const;     // with perspective divide
    Vector3 MultiplyPoint3x4(const Vector3& p) const;  // affine
    Vector3 MultiplyVector(const Vector3& v) const;
    Matrix4x4 Inverse() const;
    Matrix4x4 Transposed() const;
    float Determinant() const;
    // The box that encloses `local` after this affine transform.
    Bounds TransformBounds(const Bounds& local) const;
    const float* Data() const { return &m[0][0]; }
};

} // namespace engine
