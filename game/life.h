// The object model every thing on the playfield follows: each object sits in a slot owned by
// the scene, knows that slot and optionally its parent's, and talks to other objects only
// through receive() with short texts.
#pragma once

#include <cstdint>

class Clife;
using Slot = Clife*;

class Clife {
public:
    virtual ~Clife() = default;

    virtual bool receive(Clife* sender, const char* text) = 0;
    // True means "do not draw me this frame".
    virtual bool move() = 0;
    virtual void draw() = 0;

    Slot* parentSlot = nullptr;
    Slot* ownSlot = nullptr;
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double h = 0.0;
    double w = 0.0;
    int32_t signal = 0;

protected:
    Clife(Slot* own, Slot* parent) : parentSlot(parent), ownSlot(own) {}
};

int32_t AbsX(const Clife* object);
int32_t AbsY(const Clife* object);
bool CheckAncestors(Clife* parent);
void StepObject(Slot* slot);
bool Collide(Clife* sender, Clife* receiver, const char* text);
// Frees the object and empties the slot that holds it.
void DeleteObject(Clife* object);
// Whole-string comparison of a message against one of the vocabulary's texts.
bool IsMessage(const char* text, const char* literal);
// A position or size handed to drawing: truncated toward zero, held to the int32 range so that
// an object that has wandered far off screen still truncates to a defined value.
int32_t Trunc(double value);
