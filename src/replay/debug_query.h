// DebugQuery: lets a play test outside the process ask the running game what
// it shows and drive what a window cannot be given from outside (a gamepad,
// fingers). Off unless the environment variable GORVANE_DEBUG_QUERY names a
// folder. Each frame the game looks for the file `query` there; when it is
// present it is read, removed, and `answer` is written in its place (whole:
// written aside, then renamed).
//
// The query's lines are commands; the first is "id TOKEN", which the answer
// repeats first, so that a reader knows the answer is its own. Commands:
//   look                   the answer's lines below (also without asking)
//   pad-attach             plugs in SDL's virtual gamepad
//   pad-button B 0|1       presses or lets go of its button B (SDL's numbers)
//   pad-axis A V           moves its axis A to V (-32768..32767)
//   finger down|move|up ID X Y   a finger at window point X, Y
//   goto PATH              puts the player's feet in the named object's place
//   damage N               the player takes N damage (as from the creature)
//   advertisement interstitial|rewarded   shows the interstitial, or the
//                          rewarded video of the Full Heal power-up (its
//                          reward the real one), as the game would
//   screenshot FILE        this frame as drawn, a PNG file (complete by the
//                          answer to the next query)
// The answer, one fact a line, fields separated by tabs:
//   id TOKEN
//   scene NAME / frame N / paused 0|1 / cursor locked|free / device KIND /
//   quality N / language NAME / touch 0|1
//   player X Y Z YAW PITCH CAMERA_Y GROUNDED PEAK_Y (metres, degrees, 1|0;
//     PEAK_Y is the highest the feet were in any frame since the previous
//     answer, so that a jump's top is seen however many frames a query
//     takes to come back on a slow machine; absent without a player)
//   button NAME HELD KEY...: each named button, whether it is held, and the
//     key codes bound to it
//   life N
//   control PATH CX CY W H VALUE REACHABLE FOCUSED: every usable button,
//     toggle and slider on screen, in window units (top-left origin) of its
//     centre and size; VALUE 1|0 for a toggle, the value of a slider, - for
//     a button; REACHABLE 1 when a pointer at its centre reaches it (nothing
//     over it); FOCUSED 1 when the keyboard's or gamepad's focus is on it.
//     The on-screen touch buttons as "touch/NAME" while they show.
//   text PATH TEXT: every text shown that is not empty
//   state: ... (the replay's one-line state)
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/engine.h"

class DebugQuery final : public engine::EngineService {
public:
    DebugQuery(engine::Engine& engine, std::string folder);

    // Adds the service when GORVANE_DEBUG_QUERY is set (one log line).
    static void InstallFromEnvironment(engine::Engine& engine);

    // Runs the commands of a query and gives the answer (tests call it
    // directly).
    std::string Answer(std::string_view query);

    void FrameBegin() override;

private:
    std::string Look();
    std::string Run(std::string_view command);

    // The player's feet at their highest since the last answer (metres);
    // NaN when no frame has been seen since.
    void TrackPeak();

    engine::Engine& engine_;
    std::string folder_;
    float peakY_;
};
