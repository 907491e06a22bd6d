// The engine's math types (GLM aliases) and the free functions every system
// shares: clamps, interpolation, vector helpers and quaternion rotations.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <type_traits>

// Conventions, assumed everywhere:
// - Metres; y up, z forward, x right: a left-handed frame.
// - A positive rotation about y turns to the right seen from above
//   (forward (0,0,1) about +90° of y gives (1,0,0)); a positive rotation
//   about x tilts the view downward (forward about +90° of x gives (0,-1,0));
//   a positive rotation about z turns right (1,0,0) to up (0,1,0). These are
//   the ordinary rotation matrices, so GLM's quaternions apply unchanged; only
//   projections and look-at matrices need GLM's LH variants.
// - Euler angles are degrees, applied about z, then x, then y:
//   rotation = Ry · Rx · Rz. Read back, each angle lies in [0, 360).
// Trap: GLM's default constructors leave vectors and quaternions
// uninitialised. Always give a value (VectorZero(), QuaternionIdentity()).

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 57.29578f;

// Below this length a vector counts as zero for Normalize (and everything
// that normalises: Angle's axis, LookRotation, FromToRotation).
inline constexpr float kNormalizeEpsilon = 1e-5f;

inline Vector3 VectorZero() { return {0.0f, 0.0f, 0.0f}; }
inline Vector3 VectorOne() { return {1.0f, 1.0f, 1.0f}; }
inline Vector3 VectorUp() { return {0.0f, 1.0f, 0.0f}; }
inline Vector3 VectorDown() { return {0.0f, -1.0f, 0.0f}; }
inline Vector3 VectorForward() { return {0.0f, 0.0f, 1.0f}; }
inline Vector3 VectorBack() { return {0.0f, 0.0f, -1.0f}; }
inline Vector3 VectorRight() { return {1.0f, 0.0f, 0.0f}; }
inline Vector3 VectorLeft() { return {-1.0f, 0.0f, 0.0f}; }

// ---- scalars ---------------------------------------------------------------

// The bounds take the value's type, so Clamp(x, 0, 1) works for a float x.
// A NaN value comes back unchanged.
template <class T>
    requires std::is_arithmetic_v<T>
constexpr T Clamp(T v, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
    return v < lo ? lo : (hi < v ? hi : v);
}
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

// Where v lies between a and b, as a fraction clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}

// t wrapped into [0, length): Repeat(7, 3) == 1, Repeat(-1, 3) == 2.
// A length of 0 or less gives 0.
float Repeat(float t, float length);

// t bounced between 0 and length: rises from 0 to length, falls back, again.
float PingPong(float t, float length);

// Steps current towards target by at most maxDelta without overshooting.
float MoveTowards(float current, float target, float maxDelta);

// ---- vectors ---------------------------------------------------------------

inline Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
inline Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
inline Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

inline float Dot(const Vector2& a, const Vector2& b) { return glm::dot(a, b); }
inline float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
inline float SqrLength(const Vector2& v) { return glm::dot(v, v); }
inline float SqrLength(const Vector3& v) { return glm::dot(v, v); }
inline float Length(const Vector2& v) { return glm::length(v); }
inline float Length(const Vector3& v) { return glm::length(v); }
inline float Distance(const Vector2& a, const Vector2& b) { return glm::length(b - a); }
inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(b - a); }

// Unit vector along v; the zero vector when |v| <= 1e-5 (never NaN).
Vector2 Normalize(const Vector2& v);
Vector3 Normalize(const Vector3& v);

// Unsigned angle between u and v in degrees, [0, 180]; 0 when |u||v| < 1e-15.
float Angle(const Vector3& u, const Vector3& v);

// The part of v along onNormal (which need not be unit); zero for a zero normal.
Vector3 Project(const Vector3& v, const Vector3& onNormal);
// v with its part along planeNormal removed.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
// v shortened to maxLength if it is longer.
Vector3 ClampLength(const Vector3& v, float maxLength);
// Steps current towards target by a distance of at most maxDelta.
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);

// ---- quaternions -----------------------------------------------------------

inline Quaternion QuaternionIdentity() { return {1.0f, 0.0f, 0.0f, 0.0f}; }  // (w, x, y, z)

// Rotation from Euler angles in degrees: about z, then x, then y.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

// Euler angles in degrees, each in [0, 360), that Euler() turns back into q.
// x comes out in [0, 90] or [270, 360). At the gimbal lock (x = ±90°) the
// turn about y and z cannot be told apart: all of it goes to y and z is 0.
Vector3 EulerAngles(const Quaternion& q);

// Rotation of `degrees` about `axis` (need not be unit); a zero axis gives identity.
Quaternion AngleAxis(float degrees, const Vector3& axis);

// The rotation as an angle in [0, 180] degrees about a unit axis (the shorter
// of the two arcs q and -q describe). Identity gives 0 about (1, 0, 0).
void ToAngleAxis(const Quaternion& q, float& degrees, Vector3& axis);

// The rotation whose +z is `forward` and whose +y leans towards `up`.
// A zero forward gives identity; a forward parallel to up gives the shortest
// turn of +z onto forward (no NaN).
Quaternion LookRotation(const Vector3& forward, const Vector3& up = VectorUp());

// Spherical interpolation along the shorter arc; Slerp clamps t to [0, 1].
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
inline Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

inline Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
inline Vector3 Rotate(const Quaternion& q, const Vector3& v) { return q * v; }

// The shortest rotation that turns direction `from` onto direction `to`;
// identity when either is zero.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);

// Angle in degrees, [0, 180], of the rotation that takes a to b.
float Angle(const Quaternion& a, const Quaternion& b);

}  // namespace engine
