#include "platform/physics/upright_box_cast.h"

#include <algorithm>

namespace engine::physics_detail {
namespace {

// Bullet's continuous collision: stop when the gap is under this (m), give
// up after this many advances.
constexpr btScalar kContactGap = 0.001f;
constexpr int kMaxAdvances = 64;
// Cores closer than this (m) go to Bullet: its GJK hands a degenerate pair
// under 1 cm to the penetration solver.
constexpr btScalar kMinCoreGap = 0.02f;
// How far off vertical (sine of the angle) a box's y axis may be and still
// count as upright: the error this leaves in a contact is under a micrometre.
constexpr btScalar kUprightTolerance = 1e-6f;
// A motion whose approach to a face it starts touching is under this share
// of its length runs along the face: Bullet's verdict is its rounding.
constexpr btScalar kAlongFace = 1e-4f;

btScalar Clamp(btScalar v, btScalar lo, btScalar hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

bool AsUprightBox(const btCollisionShape& shape, const btTransform& frame, UprightBox& box) {
    if (shape.getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const btVector3 up = frame.getBasis().getColumn(1);
    if (std::fabs(up.x()) > kUprightTolerance || std::fabs(up.z()) > kUprightTolerance || up.y() <= 0) return false;
    // Bullet finds the sweep's rotation of the box from the frame against
    // itself; rounding can turn that into a tiny spin, which its advancement
    // then allows for. Only frames without one are worked out here.
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(frame, frame, 1.0f, linear, angular);
    if (!angular.isZero()) return false;
    const auto& b = static_cast<const btBoxShape&>(shape);
    box.frame = frame;
    box.core = b.getHalfExtentsWithoutMargin();
    box.margin = b.getMargin();
    return true;
}

bool UprightBoxClosest(const btVector3& centre, btScalar halfSegment, btScalar radius, const UprightBox& box,
                       UprightClosest& out) {
    // In the box's frame the segment is still vertical: x and z of the
    // closest points come from clamping the centre, y from the two intervals.
    const btVector3 p = box.frame.invXform(centre);
    const btVector3& c = box.core;
    const btScalar bx = Clamp(p.x(), -c.x(), c.x());
    const btScalar bz = Clamp(p.z(), -c.z(), c.z());
    const btScalar low = p.y() - halfSegment, high = p.y() + halfSegment;
    btScalar ay, by;
    out.pointUnique = true;
    if (low > c.y()) {
        ay = low;
        by = c.y();
    } else if (high < -c.y()) {
        ay = high;
        by = -c.y();
    } else {
        // The segment overlaps the box's height: any height of the overlap
        // is closest; take the centre's, clamped to it.
        const btScalar bottom = std::max(low, -c.y()), top = std::min(high, c.y());
        ay = by = Clamp(p.y(), bottom, top);
        out.pointUnique = !(top - bottom > btScalar(1e-6));
    }
    const btVector3 onBox(bx, by, bz);
    const btVector3 apart = btVector3(p.x(), ay, p.z()) - onBox;
    const btScalar gap = apart.length();
    if (!(gap >= kMinCoreGap)) return false;
    const btVector3 n = apart / gap;
    out.distance = gap - (radius + box.margin);
    out.normal = box.frame.getBasis() * n;
    out.point = box.frame * (onBox + n * box.margin);
    return true;
}

CastOutcome UprightBoxCast(const btVector3& from, const btVector3& motion, btScalar halfSegment, btScalar radius,
                           const UprightBox& box, bool uniquePoint, UprightCastHit& hit) {
    // Bullet's advancement for a moving shape that does not turn and a box
    // that does not move: the approach speed is the motion along the normal.
    const btVector3 approach = -motion;
    if (approach.length() == 0) return CastOutcome::Miss;
    UprightClosest c;
    if (!UprightBoxClosest(from, halfSegment, radius, box, c)) return CastOutcome::Unsure;
    btScalar lambda = 0, lastLambda = 0;
    btScalar dist = c.distance;
    btVector3 n = c.normal, point = c.point;
    if (dist <= kContactGap && std::fabs(approach.dot(n)) <= kAlongFace * approach.length()) return CastOutcome::Unsure;
    if (approach.dot(n) <= SIMD_EPSILON) return CastOutcome::Miss;
    bool pointUnique = c.pointUnique;
    int advances = 0;
    while (dist > kContactGap) {
        const btScalar speed = approach.dot(n);
        // Moving away from the nearest feature: no impact.
        if (speed <= SIMD_EPSILON) return CastOutcome::Miss;
        lambda += dist / speed;
        if (lambda > btScalar(1) || lambda < btScalar(0) || lambda <= lastLambda) return CastOutcome::Miss;
        lastLambda = lambda;
        if (!UprightBoxClosest(from + motion * lambda, halfSegment, radius, box, c)) return CastOutcome::Unsure;
        dist = c.distance;
        point = c.point;
        n = c.normal;
        pointUnique = c.pointUnique;
        if (++advances > kMaxAdvances) return CastOutcome::Miss;
    }
    if (uniquePoint && !pointUnique) return CastOutcome::Unsure;
    hit.fraction = lambda;
    hit.normal = n;
    hit.point = point;
    hit.pointUnique = pointUnique;
    return CastOutcome::Hit;
}

}  // namespace engine::physics_detail
