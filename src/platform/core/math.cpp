#include "platform/core/math.h"

#include <cmath>

namespace engine {
namespace {

// Angle in degrees folded into [0, 360). Rounding a value just below 360 to
// float can land on 360 itself, which must read as 0.
float WrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    float result = float(wrapped);
    return result >= 360.0f ? 0.0f : result;
}

// Below this cos(x) the Euler read-back treats x as ±90° (gimbal lock). The
// quaternion's float components carry errors near 1e-7, so y and z found
// separately degrade as 1e-7 / cos(x); merging them costs at most cos(x)
// radians. 5e-4 keeps both errors well below a tenth of a degree.
constexpr double kGimbalCos = 5e-4;

}  // namespace

float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    float r = Clamp(t - std::floor(t / length) * length, 0.0f, length);
    return r >= length ? 0.0f : r;
}

float PingPong(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    float r = Repeat(t, 2.0f * length);
    return length - std::fabs(r - length);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector2 Normalize(const Vector2& v) {
    float length = Length(v);
    return length > kNormalizeEpsilon ? v / length : Vector2(0.0f, 0.0f);
}

Vector3 Normalize(const Vector3& v) {
    float length = Length(v);
    return length > kNormalizeEpsilon ? v / length : VectorZero();
}

float Angle(const Vector3& u, const Vector3& v) {
    // The product in double: two tiny lengths would underflow in float.
    double lengths = double(Length(u)) * double(Length(v));
    if (lengths < 1e-15) return 0.0f;
    double c = Clamp(double(Dot(u, v)) / lengths, -1.0, 1.0);
    return float(std::acos(c) * (180.0 / 3.14159265358979323846));
}

Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sqr = SqrLength(onNormal);
    if (sqr <= kNormalizeEpsilon * kNormalizeEpsilon) return VectorZero();
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }

Vector3 ClampLength(const Vector3& v, float maxLength) {
    if (!(maxLength > 0.0f)) return VectorZero();
    float sqr = SqrLength(v);
    if (sqr <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sqr));
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 delta = target - current;
    float distance = Length(delta);
    if (distance <= maxDelta || distance == 0.0f) return target;
    return current + delta * (maxDelta / distance);
}

Quaternion Euler(float x, float y, float z) {
    return glm::angleAxis(y * kDeg2Rad, VectorUp()) * glm::angleAxis(x * kDeg2Rad, VectorRight()) *
           glm::angleAxis(z * kDeg2Rad, VectorForward());
}

Vector3 EulerAngles(const Quaternion& rotation) {
    Quaternion q = glm::normalize(rotation);
    double w = q.w, x = q.x, y = q.y, z = q.z;
    // Entries of the rotation matrix R = Ry·Rx·Rz (row, column). Multiplied
    // out: R12 = -sin x, R02 = sin y cos x, R22 = cos y cos x,
    // R10 = cos x sin z, R11 = cos x cos z.
    double r00 = 1.0 - 2.0 * (y * y + z * z);
    double r02 = 2.0 * (x * z + w * y);
    double r10 = 2.0 * (x * y + w * z);
    double r11 = 1.0 - 2.0 * (x * x + z * z);
    double r12 = 2.0 * (y * z - w * x);
    double r20 = 2.0 * (x * z - w * y);
    double r22 = 1.0 - 2.0 * (x * x + y * y);

    constexpr double toDegrees = 180.0 / 3.14159265358979323846;
    double cosX = std::hypot(r10, r11);
    double ex = std::atan2(-r12, cosX);
    double ey, ez;
    if (cosX > kGimbalCos) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        // With z = 0: R00 = cos y, R20 = -sin y, whatever x is.
        ey = std::atan2(-r20, r00);
        ez = 0.0;
    }
    return {WrapDegrees(ex * toDegrees), WrapDegrees(ey * toDegrees), WrapDegrees(ez * toDegrees)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 unit = Normalize(axis);
    if (unit == VectorZero()) return QuaternionIdentity();
    return glm::angleAxis(degrees * kDeg2Rad, unit);
}

void ToAngleAxis(const Quaternion& rotation, float& degrees, Vector3& axis) {
    Quaternion q = glm::normalize(rotation);
    if (q.w < 0.0f) q = -q;  // q and -q are the same rotation; keep the arc <= 180°
    Vector3 v(q.x, q.y, q.z);
    float s = Length(v);
    // atan2 stays accurate for small angles, where acos(w) does not.
    degrees = 2.0f * std::atan2(s, q.w) * kRad2Deg;
    if (s > 1e-7f) {
        axis = v / s;
    } else {
        degrees = 0.0f;
        axis = VectorRight();
    }
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Normalize(forward);
    if (f == VectorZero()) return QuaternionIdentity();
    Vector3 r = Normalize(Cross(up, f));
    if (r == VectorZero()) return FromToRotation(VectorForward(), f);
    Vector3 u = Cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion target = b;
    float cosTheta = glm::dot(a, b);
    if (cosTheta < 0.0f) {  // the shorter arc goes to -b
        target = -b;
        cosTheta = -cosTheta;
    }
    if (cosTheta > 0.9995f) {
        // Nearly equal: sin(theta) is too small to divide by; a normalised
        // linear blend is as good.
        return glm::normalize(a + (target - a) * t);
    }
    float theta = std::acos(cosTheta);
    float sinTheta = std::sin(theta);
    Quaternion result = a * (std::sin((1.0f - t) * theta) / sinTheta) + target * (std::sin(t * theta) / sinTheta);
    return glm::normalize(result);
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalize(from);
    Vector3 b = Normalize(to);
    if (a == VectorZero() || b == VectorZero()) return QuaternionIdentity();
    float d = Dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis perpendicular to a.
        Vector3 axis = Cross(VectorRight(), a);
        if (SqrLength(axis) < 1e-6f) axis = Cross(VectorUp(), a);
        axis = Normalize(axis);
        return {0.0f, axis.x, axis.y, axis.z};
    }
    // The half-way quaternion: (1 + cos, sin · axis) normalised.
    Vector3 c = Cross(a, b);
    return glm::normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    Quaternion delta = glm::inverse(a) * b;
    float s = Length(Vector3(delta.x, delta.y, delta.z));
    return 2.0f * std::atan2(s, std::fabs(delta.w)) * kRad2Deg;
}

}  // namespace engine
