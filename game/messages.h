// The texts the playfield's objects send each other through receive(), matched whole. The
// texts are the game's own; the names say what each means.
#pragma once

namespace message {

// Player to a belt it touches, on the frame Z goes down: reverse; the belt answers kShowHint.
constexpr const char kReverse[] = "TOMAL";
// Player to a belt it touches on any other frame; the belt answers kShowHint.
constexpr const char kOnBelt[] = "OKL";
// A belt to the player on it: show the "Push Z" hint.
constexpr const char kShowHint[] = "CallZ";
// A sweet to a fixed object it touches: a belt answers kStop, a burner line kBurn or kBurnBelow.
constexpr const char kTouch[] = "HESTOP";
// A belt to a sweet: land on me and ride. The scene to the factory: make no more sweets.
constexpr const char kStop[] = "STOP";
// The visible burner to a sweet: burned; the answer is whether that was a miss (brown).
constexpr const char kBurn[] = "BURN";
// The hidden line below the screen to a sweet: burned; a miss when it was green.
constexpr const char kBurnBelow[] = "NURB";
// The scene to the player: the game is over; spin away.
constexpr const char kOut[] = "OUT";

}  // namespace message
