// ButtonEdges: one button's state as the frames read it (held, pressed this
// frame, released this frame), fed by device reports that arrive at any time
// between two frames and committed once at a frame's start.
//
// A press and release both reported between two frames (a tap shorter than
// a frame: 30 Hz, or the frame after a stall) still reads as a press: held
// and "down" in the frame that commits it, and its release ("up", no longer
// held) in the next frame. Readers that act on "held" (a trigger) or on
// "down" (jump, reload, pause) see it exactly once. Several taps in one frame
// are one press. A release and a new press of a held button in one frame
// read as "up", "down" and held together, as before.
//
// A button held when play resumes from a panel (B that closed the panel is
// also crouch, A that pressed its button is also jump) must not act in play:
// IgnoreUntilReleased hides it (not held, no "down") from that moment until
// it is let go. Its release still reads as "up", so readers that let go on
// one (a trigger) are let go; the next press is an ordinary press.
#pragma once

namespace engine {

struct ButtonEdges {
    // What the frames read, set by Commit.
    bool held = false, down = false, up = false;

    void Report(bool isDown) {
        if (ignored_) {
            if (isDown) return;
            ignored_ = false;
            pendingHeld_ = false;
            pendingUp_ = true;
            return;
        }
        if (isDown && !pendingHeld_) pendingDown_ = true;
        if (!isDown && pendingHeld_) pendingUp_ = true;
        pendingHeld_ = isDown;
    }
    // Hides the button, at once and until it is released, when it is held;
    // a press not yet seen by a frame is dropped (it came before the call).
    void IgnoreUntilReleased() {
        held = down = false;
        pendingDown_ = false;
        if (pendingHeld_) ignored_ = true;
    }
    // At a frame's start.
    void Commit() {
        if (ignored_) {
            held = down = false;
            up = pendingUp_;
            pendingUp_ = false;
            return;
        }
        const bool wasHeld = held;
        held = pendingHeld_;
        down = pendingDown_;
        up = pendingUp_;
        pendingDown_ = pendingUp_ = false;
        if (down && !held) {
            // Pressed and let go since the last frame: held for this one, its
            // release goes to the next. An "up" now is only that of a press
            // the last frame already held.
            held = true;
            up = wasHeld;
            pendingUp_ = true;
        }
    }

private:
    bool pendingHeld_ = false, pendingDown_ = false, pendingUp_ = false;
    bool ignored_ = false;  // held since IgnoreUntilReleased, not yet let go
};

}  // namespace engine
