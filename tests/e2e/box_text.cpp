// Draws a text as SDL2's own X11 message box draws its message: with the X server's core
// fonts, chosen by the box's pattern, in the locale the game's box speaks (the environment's,
// or C.UTF-8 where that is not UTF-8). Prints it as a PBM picture, ink black, to compare with
// a screenshot of the box. Fails when a character of the text has no glyph in those fonts, as
// the box would then show a text other than the one asked for.
// Usage: box_text TEXT > text.pbm
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pattern SDL2's box asks the server's fonts with.
constexpr char kBoxFont[] = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

struct Ink {
    int width = 0, height = 0;
    std::vector<bool> on;  // row by row
    bool any() const {
        for (bool pixel : on) {
            if (pixel) return true;
        }
        return false;
    }
};

Ink Draw(Display* display, XFontSet fonts, const std::string& text) {
    XRectangle ink, logical;
    Xutf8TextExtents(fonts, text.data(), static_cast<int>(text.size()), &ink, &logical);
    // The ink may reach past the logical extents: the picture holds both.
    const int left = std::min<int>(ink.x, logical.x), top = std::min<int>(ink.y, logical.y);
    Ink drawn;
    drawn.width = std::max({ink.x + ink.width, logical.x + logical.width, 1}) - left;
    drawn.height = std::max({ink.y + ink.height, logical.y + logical.height, 1}) - top;
    const int screen = DefaultScreen(display);
    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), drawn.width, drawn.height,
                                        DefaultDepth(display, screen));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XFillRectangle(display, pixmap, gc, 0, 0, drawn.width, drawn.height);
    XSetForeground(display, gc, WhitePixel(display, screen));
    Xutf8DrawString(display, pixmap, fonts, gc, -left, -top, text.data(), static_cast<int>(text.size()));
    XImage* image = XGetImage(display, pixmap, 0, 0, drawn.width, drawn.height, AllPlanes, ZPixmap);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            drawn.on.push_back(image && XGetPixel(image, x, y) != BlackPixel(display, screen));
        }
    }
    if (image) XDestroyImage(image);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    return drawn;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: box_text TEXT > text.pbm\n");
        return 2;
    }
    const std::string text = argv[1];
    if (!std::setlocale(LC_ALL, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "box_text: no display\n");
        return 1;
    }
    char** missing = nullptr;
    int missingCount = 0;
    char* fallback = nullptr;
    XFontSet fonts = XCreateFontSet(display, kBoxFont, &missing, &missingCount, &fallback);
    if (missing) XFreeStringList(missing);
    if (!fonts) {
        std::fprintf(stderr, "box_text: the X server has no font for %s\n", kBoxFont);
        return 1;
    }
    // Each character on its own: one that draws nothing, or draws what the font set shows
    // for characters it has no font for, has no glyph.
    const Ink stranger = Draw(display, fonts, fallback ? fallback : "");
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) ++length;
        const std::string character = text.substr(at, length);
        const Ink drawn = Draw(display, fonts, character);
        if (character != " " && (!drawn.any() || (stranger.any() && drawn.on == stranger.on))) {
            std::fprintf(stderr, "box_text: the X server's fonts have no glyph for \"%s\"\n", character.c_str());
            return 1;
        }
        at += length;
    }
    const Ink drawn = Draw(display, fonts, text);
    std::printf("P1\n%d %d\n", drawn.width, drawn.height);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            std::putchar(drawn.on[y * drawn.width + x] ? '1' : '0');
        }
        std::putchar('\n');
    }
    XFreeFontSet(display, fonts);
    XCloseDisplay(display);
    return 0;
}
