// Fonts on Linux: fontconfig's.
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/system.h"

namespace platform {

// Asks fontconfig for a scalable fixed-pitch face: of the given family, or with none the
// system's monospace face (what the Windows font mapper gives a fixed-pitch request whose name
// it does not know). With a character, only a face that has it counts. fontconfig answers
// every request with its nearest face, so a named family is checked against the answer.
bool FindSystemFace(const char* family, uint32_t character, std::string& path, int& index) {
    if (!FcInit()) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(family ? family : "monospace"));
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (character != kAnyCharacter) {
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcCharSetDestroy(set);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        return false;
    }
    bool found = true;
    if (family) {
        found = false;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            found = found || FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0;
        }
    }
    if (found && character != kAnyCharacter) {
        FcCharSet* set = nullptr;
        found = FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch &&
                FcCharSetHasChar(set, character);
    }
    FcChar8* file = nullptr;
    found = found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        path = reinterpret_cast<const char*>(file);
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace platform
