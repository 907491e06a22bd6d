// The casts of the capsule controller and of sphere casts against boxes,
// worked out directly instead of by Bullet's general convex machinery.
//
// Bullet sweeps a convex shape by conservative advancement: it asks GJK for
// the closest points of the two shapes, advances the moving one by the gap
// over its approach speed, and repeats until the gap is under 1 mm. GJK is
// the cost (about 6,500 instructions a call for a capsule against a box).
// For an upright capsule (a vertical segment plus a radius; a sphere is one
// with no segment) and a box turned about the vertical only, the closest
// points have a closed form: in the box's frame the segment stays vertical,
// so the box grown by the half segment in y is what the centre sees. This
// file runs the same advancement, step for step and with Bullet's own
// tolerances, on that closed form: the same time of impact and normal, at a
// few hundred instructions.
//
// Where Bullet's answer is its own rounding, Bullet is asked instead
// (Unsure): a shape that starts within the 1 mm contact gap of a face and
// moves along it (GJK's normal is off the face's by a few millionths, and
// its sign decides between a hit at the very start and none), and, where
// the caller needs it, a contact point that is not unique (the capsule's side
// flat against a face: any height of the overlap touches, and GJK picks one).
// Elsewhere the point of such a contact is the one level with the capsule's
// centre, clamped to the overlap.
//
// Internal to the physics world (Bullet types).
#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

// A box as the casts see it: its frame (turned about y only), the half
// extents of its core and its margin (Bullet's rounded skin around the core).
struct UprightBox {
    btTransform frame;
    btVector3 core;
    btScalar margin = 0;
};

// `box` for a box shape at `frame`, when the frame keeps the vertical (turned
// about y only, any position); false for any other shape or a tilted box.
bool AsUprightBox(const btCollisionShape& shape, const btTransform& frame, UprightBox& box);

// The closest points of an upright capsule (centre, half segment, radius)
// and a box, as GJK reports them: the gap between the surfaces (margins
// included; < 0 overlapping), the unit normal on the box towards the capsule
// and the point on the box's surface. False when the cores overlap or nearly
// do (Bullet would hand that to its penetration solver).
struct UprightClosest {
    btScalar distance = 0;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    bool pointUnique = true;  // false: the segment lies along a face, any height of the overlap touches
};
bool UprightBoxClosest(const btVector3& centre, btScalar halfSegment, btScalar radius, const UprightBox& box,
                       UprightClosest& out);

// Conservative advancement of the capsule from `from` by `motion` against
// the box: what Bullet's continuous convex collision gives for the pair.
enum class CastOutcome { Miss, Hit, Unsure };
struct UprightCastHit {
    btScalar fraction = 1;  // of the motion
    btVector3 normal{0, 0, 0};  // unit, on the box towards the capsule
    btVector3 point{0, 0, 0};   // on the box's surface
    bool pointUnique = true;    // false: one of a segment of touching points
};
// Unsure: ask Bullet. The cores overlap somewhere on the way (a capsule
// sunk into the box), the shape starts in contact and moves along the face,
// or `uniquePoint` is asked for and the contact point is not unique.
CastOutcome UprightBoxCast(const btVector3& from, const btVector3& motion, btScalar halfSegment, btScalar radius,
                           const UprightBox& box, bool uniquePoint, UprightCastHit& hit);

}  // namespace engine::physics_detail
