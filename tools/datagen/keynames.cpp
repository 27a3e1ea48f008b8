// The key-name table: one line per DirectInput key code 0 to 255, then the sixteen
// controller buttons and the four stick directions, in code page 932 with CR LF line ends.
#include <iconv.h>

#include <cstring>
#include <string>

#include "tools/datagen/datagen.h"

namespace datagen {
namespace {

struct KeyName {
    int code;
    const char* name;  // UTF-8
};

// DirectInput key codes (the DIK_ values) and the names shown for them. Codes not listed
// have no key and get an empty line. The keys of the Japanese keyboard carry their own labels.
// The game's reader keeps a CR or LF that follows a byte of 0x80 or above, so a name must not
// end in the second byte of a double-byte character; those names end in "キー" (whose last
// byte is ASCII), and MakeKeyNames checks every name.
// clang-format off
constexpr KeyName kKeyNames[] = {
    {0x01, "ESC"},        {0x02, "1"},          {0x03, "2"},          {0x04, "3"},
    {0x05, "4"},          {0x06, "5"},          {0x07, "6"},          {0x08, "7"},
    {0x09, "8"},          {0x0A, "9"},          {0x0B, "0"},          {0x0C, "-"},
    {0x0D, "="},          {0x0E, "BACKSPACE"},  {0x0F, "TAB"},        {0x10, "Q"},
    {0x11, "W"},          {0x12, "E"},          {0x13, "R"},          {0x14, "T"},
    {0x15, "Y"},          {0x16, "U"},          {0x17, "I"},          {0x18, "O"},
    {0x19, "P"},          {0x1A, "["},          {0x1B, "]"},          {0x1C, "ENTER"},
    {0x1D, "LEFT CTRL"},  {0x1E, "A"},          {0x1F, "S"},          {0x20, "D"},
    {0x21, "F"},          {0x22, "G"},          {0x23, "H"},          {0x24, "J"},
    {0x25, "K"},          {0x26, "L"},          {0x27, ";"},          {0x28, "'"},
    {0x29, "`"},          {0x2A, "LEFT SHIFT"}, {0x2B, "\\"},         {0x2C, "Z"},
    {0x2D, "X"},          {0x2E, "C"},          {0x2F, "V"},          {0x30, "B"},
    {0x31, "N"},          {0x32, "M"},          {0x33, ","},          {0x34, "."},
    {0x35, "/"},          {0x36, "RIGHT SHIFT"},{0x37, "NUM *"},      {0x38, "LEFT ALT"},
    {0x39, "SPACE"},      {0x3A, "CAPS LOCK"},  {0x3B, "F1"},         {0x3C, "F2"},
    {0x3D, "F3"},         {0x3E, "F4"},         {0x3F, "F5"},         {0x40, "F6"},
    {0x41, "F7"},         {0x42, "F8"},         {0x43, "F9"},         {0x44, "F10"},
    {0x45, "NUM LOCK"},   {0x46, "SCROLL LOCK"},{0x47, "NUM 7"},      {0x48, "NUM 8"},
    {0x49, "NUM 9"},      {0x4A, "NUM -"},      {0x4B, "NUM 4"},      {0x4C, "NUM 5"},
    {0x4D, "NUM 6"},      {0x4E, "NUM +"},      {0x4F, "NUM 1"},      {0x50, "NUM 2"},
    {0x51, "NUM 3"},      {0x52, "NUM 0"},      {0x53, "NUM ."},      {0x56, "OEM 102"},
    {0x57, "F11"},        {0x58, "F12"},        {0x64, "F13"},        {0x65, "F14"},
    {0x66, "F15"},        {0x70, "カナ"},       {0x73, "ABNT C1"},    {0x79, "変換キー"},
    {0x7B, "無変換キー"}, {0x7D, "￥キー"},     {0x7E, "ABNT C2"},    {0x8D, "NUM ="},
    {0x90, "^"},          {0x91, "@"},          {0x92, ":"},          {0x93, "_"},
    {0x94, "漢字キー"},   {0x95, "STOP"},       {0x96, "AX"},         {0x97, "無刻印キー"},
    {0x99, "NEXT TRACK"}, {0x9C, "NUM ENTER"},  {0x9D, "RIGHT CTRL"}, {0xA0, "MUTE"},
    {0xA1, "CALCULATOR"}, {0xA2, "PLAY/PAUSE"}, {0xA4, "MEDIA STOP"}, {0xAE, "VOLUME -"},
    {0xB0, "VOLUME +"},   {0xB2, "WEB HOME"},   {0xB3, "NUM ,"},      {0xB5, "NUM /"},
    {0xB7, "SYSRQ"},      {0xB8, "RIGHT ALT"},  {0xC5, "PAUSE"},      {0xC7, "HOME"},
    {0xC8, "UP"},         {0xC9, "PAGE UP"},    {0xCB, "LEFT"},       {0xCD, "RIGHT"},
    {0xCF, "END"},        {0xD0, "DOWN"},       {0xD1, "PAGE DOWN"},  {0xD2, "INSERT"},
    {0xD3, "DELETE"},     {0xDB, "LEFT WIN"},   {0xDC, "RIGHT WIN"},  {0xDD, "APPS"},
    {0xDE, "POWER"},      {0xDF, "SLEEP"},      {0xE3, "WAKE"},       {0xE5, "WEB SEARCH"},
    {0xE6, "FAVORITES"},  {0xE7, "WEB REFRESH"},{0xE8, "WEB STOP"},   {0xE9, "WEB FORWARD"},
    {0xEA, "WEB BACK"},   {0xEB, "MY COMPUTER"},{0xEC, "MAIL"},       {0xED, "MEDIA SELECT"},
};
// clang-format on

constexpr const char* kStickNames[] = {"Stick Left", "Stick Right", "Stick Up", "Stick Down"};

std::string ToCp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) Fail("iconv cannot convert UTF-8 to CP932");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (result == size_t(-1) || inLeft != 0) Fail("no CP932 form for the key name \"" + utf8 + "\"");
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

Bytes MakeKeyNames() {
    std::string lines[276];
    for (const KeyName& key : kKeyNames) lines[key.code] = key.name;
    for (int i = 0; i < 16; ++i) lines[256 + i] = "Button " + std::to_string(i + 1);
    for (int i = 0; i < 4; ++i) lines[272 + i] = kStickNames[i];

    Bytes out;
    for (const std::string& line : lines) {
        const std::string name = ToCp932(line);
        if (name.size() > 31) Fail("key name too long for the table: " + line);
        if (!name.empty() && uint8_t(name.back()) >= 0x80)
            Fail("key name ends in a byte the reader would join to the next line: " + line);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

}  // namespace datagen
