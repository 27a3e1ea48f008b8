/*
 * Copies a stage's state into a plain value and writes that value as JSON text. Snapshot reads the
 * stage's slots without changing them, using dynamic_cast both to skip empty slots and to pick out
 * the wanted type. AppendJson needs only the copy, and adds bare members without the enclosing
 * braces, which are left to the caller.
 */
#include "game/snapshot.h"

#include <cstdio>

#include "game/belt.h"
#include "game/stigma.h"

SceneSnapshot Snapshot(const Cstage& stage) {
    SceneSnapshot s;
    s.allow = stage.allow;
    s.gameOver = stage.gameOver;
    if (const Cfactory* factory = dynamic_cast<const Cfactory*>(stage.factorySlot)) {
        s.rest = factory->rest;
        s.factoryRunning = factory->running;
        s.pickedHole = factory->signal;
    }
    // The comparison adds 1 for a slot holding a hole and 0 for an empty one.
    for (const Slot& slot : stage.holeSlots) s.holeCount += dynamic_cast<const Chole*>(slot) != nullptr;
    if (const Cstigma* player = dynamic_cast<const Cstigma*>(stage.playerSlot)) {
        s.hasPlayer = true;
        s.player = {player->x, player->y, player->frame, player->angle, player->alive};
    }
    for (const Slot& slot : stage.fixedSlots) {
        if (const Cbelt* belt = dynamic_cast<const Cbelt*>(slot)) {
            // Belts are packed in slot order; whatever else sits in a fixed slot fails the cast
            // and leaves no gap.
            s.belts[s.beltCount++] = {belt->direction, belt->signal, belt->scroll};
        }
    }
    for (int i = 0; i < kChocoSlots; ++i) {
        if (const Cchoco* sweet = dynamic_cast<const Cchoco*>(stage.chocoSlots[i])) {
            // The slot number is kept because packing loses it: sweets in slots 0 and 3 become
            // entries 0 and 1.
            s.sweets[s.sweetCount++] = {i, sweet->x, sweet->y, sweet->vy, sweet->colour, sweet->count};
        }
    }
    return s;
}

namespace {

template <typename... Args>
void Append(std::string& out, const char* format, Args... args) {
    char buffer[256];
    // Output beyond 255 characters is cut off, so each call must format a short piece.
    std::snprintf(buffer, sizeof buffer, format, args...);
    out += buffer;
}

}  // namespace

void AppendJson(const SceneSnapshot& s, std::string& out) {
    Append(out, "\"allow\":%d,\"rest\":%d,\"gameOver\":%d", s.allow, s.rest, s.gameOver);
    if (s.hasPlayer) {
        const SceneSnapshot::Player& p = s.player;
        // Seventeen significant digits let a finite double be read back exactly.
        Append(out, ",\"player\":{\"x\":%.17g,\"y\":%.17g,\"frame\":%d,\"angle\":%d,\"alive\":%s}", p.x, p.y,
               p.frame, p.angle, p.alive ? "true" : "false");
    } else {
        out += ",\"player\":null";
    }
    out += ",\"belts\":[";
    // Each entry but the first brings its own comma, so directions 1 and -1 give [1,-1].
    for (int i = 0; i < s.beltCount; ++i) Append(out, i ? ",%d" : "%d", s.belts[i].direction);
    out += "],\"sweets\":[";
    for (int i = 0; i < s.sweetCount; ++i) {
        const SceneSnapshot::Sweet& c = s.sweets[i];
        Append(out, "%s{\"slot\":%d,\"x\":%.17g,\"y\":%.17g,\"vy\":%.17g,\"brown\":%s,\"count\":%d}", i ? "," : "",
               c.slot, c.x, c.y, c.vy, c.brown ? "true" : "false", c.count);
    }
    out += "]";
}
