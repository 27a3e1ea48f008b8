#include "game/life.h"

#include <cmath>
#include <cstring>

int32_t Trunc(double value) {
    if (!(value == value)) return 0;  // NaN
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A child's position counts from its parent's integer absolute position, so truncation happens
// at every level of the chain.
int32_t AbsX(const Clife* object) {
    if (object->parentSlot == nullptr || *object->parentSlot == nullptr) return Trunc(object->x);
    return Trunc(static_cast<double>(AbsX(*object->parentSlot)) + object->x);
}

int32_t AbsY(const Clife* object) {
    if (object->parentSlot == nullptr || *object->parentSlot == nullptr) return Trunc(object->y);
    return Trunc(static_cast<double>(AbsY(*object->parentSlot)) + object->y);
}

void DeleteObject(Clife* object) {
    Slot* slot = object->ownSlot;
    if (slot != nullptr && *slot == object) *slot = nullptr;
    delete object;
}

bool CheckAncestors(Clife* parent) {
    Clife* p = parent;
    while (p->parentSlot != nullptr) {
        if (*p->parentSlot == nullptr) {
            DeleteObject(p);
            return false;
        }
        p = *p->parentSlot;
    }
    return true;
}

void StepObject(Slot* slot) {
    Clife* o = *slot;
    if (o == nullptr) return;
    if (o->parentSlot != nullptr) {
        Clife* parent = *o->parentSlot;
        if (parent == nullptr) {
            DeleteObject(o);  // orphaned: gone before it moves or draws
            return;
        }
        // An ancestor further up has gone: it is removed now and this object on its next step.
        if (!CheckAncestors(parent)) return;
    }
    if (!o->move()) o->draw();
}

// Works on integer centres; touching edges count as overlapping.
bool Collide(Clife* sender, Clife* receiver, const char* text) {
    if (sender == nullptr || receiver == nullptr) return false;
    double dx = std::fabs(static_cast<double>(AbsX(sender)) - static_cast<double>(AbsX(receiver)));
    if (static_cast<double>(Trunc(sender->w)) + receiver->w < 2.0 * dx) return false;
    double dy = std::fabs(static_cast<double>(AbsY(sender)) - static_cast<double>(AbsY(receiver)));
    if (static_cast<double>(Trunc(sender->h)) + receiver->h < 2.0 * dy) return false;
    return receiver->receive(sender, text);
}

bool IsMessage(const char* text, const char* literal) {
    return text != nullptr && std::strcmp(text, literal) == 0;
}
