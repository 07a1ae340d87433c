// The scene configuration parse: keywords in the order they are tested, their values and
// range tests, and the object, stroke and billboard lines that fetch model and image files.
#include "viewer/Configuration.h"

#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "plugin/Plugin.h"
#include "viewer/DynamicScenery.h"
#include "viewer/EntryLoader.h"
#include "viewer/Requests.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"
#include "viewer/WordReader.h"

namespace {

// Largest objectwallstotal whose capacities (2 x walls + 2) still fit an int.
constexpr int MaxWallsTotal = (INT_MAX - 2) / 2;

// Reads the configuration word by word and dispatches each keyword to a handler, which takes its
// own values from the same reader. Settings go straight into viewerSettings, while model lines
// become browser requests that carry a copy of the settings in force at that point. A setting
// therefore affects only the model lines that follow it. Registration happens later, when a file
// arrives, and by then the container made by objectstotal must exist.
class ConfigurationParse {
public:
    ConfigurationParse(std::FILE* file, const char* path, HWND window, NPP instance)
        : m_reader(file), m_path(path), m_window(window), m_instance(instance) {}

    // 0 when the scene container could not be made.
    int run();

    // Value handlers, one per shape of value. A value that is not a number leaves the
    // setting as it was and is read again as a word; several values are stored only when
    // all of them could be read.
    void readFloat(float& field) { m_reader.readFloat(field); }
    void readPositiveFloat(float& field, const char* illegalFormat);
    void readInt(int& field) { m_reader.readInt(field); }
    void readLong(long& field) { m_reader.readLong(field); }
    template <int N>
    void readFloats(float (&fields)[N]);
    void readWallsTotal();
    void objectsTotal();
    void objectLine(int kind);

private:
    // The implicit this counts as argument 1, so the format is argument 2 and its values start at
    // 3 in the attribute.
    void show(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void request(const char* url, int kind, const Vector3D& position, int capacityA, int capacityB, int capacityC,
                 int capacityD);

    WordReader m_reader;
    const char* m_path;
    int m_keywordLine = 0;  // of the keyword being handled
    HWND m_window;
    NPP m_instance;
    // Set only when the scene container cannot be made; it ends the loop in run and turns its
    // result into 0. Bad values do not set it.
    bool m_failed = false;
};

// The word must be spelt in lower case, because run lowers the file's word before comparing. The
// handlers capture nothing, which is what lets a lambda convert to this plain function pointer.
struct Keyword {
    const char* word;
    void (*handle)(ConfigurationParse& parse);
};

ViewerSettings& s = viewerSettings;

// In the order they are tested; the first match wins.
const Keyword keywords[] = {
    {"objectstotal", [](ConfigurationParse& p) { p.objectsTotal(); }},
    {"objectradius", [](ConfigurationParse& p) { p.readPositiveFloat(s.objectRadius, "Illegal ObjectRadius: %f\n"); }},
    {"objectvisiblerangeradius",
     [](ConfigurationParse& p) {
         p.readPositiveFloat(s.objectVisibleRangeRadius, "Illegal ObjectVisibleRangeRadius: %f\n");
     }},
    {"objectscaling",
     [](ConfigurationParse& p) { p.readPositiveFloat(s.objectScaling, "Illegal ObjectScaling: %f\n"); }},
    {"objectrotatebias", [](ConfigurationParse& p) { p.readFloat(s.objectRotateBias); }},
    {"objectrotatex", [](ConfigurationParse& p) { p.readFloat(s.objectRotateX); }},
    {"objectrotatey", [](ConfigurationParse& p) { p.readFloat(s.objectRotateY); }},
    {"objectwallstotal", [](ConfigurationParse& p) { p.readWallsTotal(); }},
    {"shadingmethod", [](ConfigurationParse& p) { p.readInt(s.shadingMethod); }},
    {"shadingparameter", [](ConfigurationParse& p) { p.readFloats(s.shadingParameters); }},
    {"userinitrotatebias", [](ConfigurationParse& p) { p.readFloat(s.userInitRotateBias); }},
    {"textureoptimizeconst", [](ConfigurationParse& p) { p.readFloat(s.accepted.textureOptimizeConst); }},
    {"userleap", [](ConfigurationParse& p) { p.readFloat(s.userLeap); }},
    {"limittovisible", [](ConfigurationParse&) { s.limitToVisible = 1; }},
    {"mousexstep", [](ConfigurationParse& p) { p.readFloat(s.mouseXStep); }},
    {"mouseystep", [](ConfigurationParse& p) { p.readFloat(s.mouseYStep); }},
    {"usemousebuttonleap", [](ConfigurationParse&) { s.useMouseButtonLeap = 1; }},
    {"kbxstep", [](ConfigurationParse& p) { p.readFloat(s.accepted.kbXStep); }},
    {"kbystep", [](ConfigurationParse& p) { p.readFloat(s.accepted.kbYStep); }},
    {"remarkon", [](ConfigurationParse& p) { p.readInt(s.accepted.remarkOn); }},
    {"radarshrink", [](ConfigurationParse& p) { p.readFloat(s.accepted.radarShrink); }},
    {"polhemusmovegate", [](ConfigurationParse& p) { p.readFloat(s.accepted.polhemusMoveGate); }},
    {"polhemusrotategate", [](ConfigurationParse& p) { p.readFloat(s.accepted.polhemusRotateGate); }},
    {"polhemusmovescale", [](ConfigurationParse& p) { p.readFloat(s.accepted.polhemusMoveScale); }},
    {"polhemusrotatescale", [](ConfigurationParse& p) { p.readFloat(s.accepted.polhemusRotateScale); }},
    {"polhemusxaxis", [](ConfigurationParse& p) { p.readFloats(s.accepted.polhemusXAxis); }},
    {"polhemusyaxis", [](ConfigurationParse& p) { p.readFloats(s.accepted.polhemusYAxis); }},
    {"polhemuszaxis", [](ConfigurationParse& p) { p.readFloats(s.accepted.polhemusZAxis); }},
    {"shaftencodermovescale", [](ConfigurationParse& p) { p.readFloat(s.accepted.shaftEncoderMoveScale); }},
    {"shaftencodercountgate", [](ConfigurationParse& p) { p.readLong(s.accepted.shaftEncoderCountGate); }},
    {"shaftencodermovedirection", [](ConfigurationParse& p) { p.readFloats(s.accepted.shaftEncoderMoveDirection); }},
    {"generalviewdeg", [](ConfigurationParse& p) { p.readFloat(s.accepted.generalViewDeg); }},
    {"fullscreenviewdeg", [](ConfigurationParse& p) { p.readFloat(s.fullScreenViewDeg); }},
    {"swingdegmax", [](ConfigurationParse& p) { p.readFloat(s.swingDegMax); }},
    {"tiltdegmax", [](ConfigurationParse& p) { p.readFloat(s.tiltDegMax); }},
    {"noautolevel", [](ConfigurationParse&) { s.autoLevel = 0; }},
    {"object", [](ConfigurationParse& p) { p.objectLine(PolygonModelEntry); }},
    {"stroke", [](ConfigurationParse& p) { p.objectLine(StrokeModelEntry); }},
    {"billboard", [](ConfigurationParse& p) { p.objectLine(BillboardEntry); }},
};

// Words that match no keyword are passed over without a message, so a stray value left behind by a
// failed read does not stop the parse.
int ConfigurationParse::run() {
    char lower[WordReader::MaxWordLength + 1];
    bool tooLong = false;
    while (!m_failed) {
        const char* word = m_reader.next(tooLong);
        if (!word) break;
        // Tested before the length check, so that a comment opening with an overlong word still
        // has its remainder skipped.
        if (word[0] == '/' && word[1] == '/') {
            m_reader.skipCommentRest();
            continue;
        }
        if (tooLong) continue;  // no keyword is that long
        size_t length = 0;
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
        // behaviour is undefined.
        for (; word[length]; ++length) lower[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[length])));
        lower[length] = '\0';
        for (const Keyword& keyword : keywords) {
            // Whole words are compared, so "object" does not catch "objectradius".
            if (std::strcmp(lower, keyword.word) != 0) continue;
            // Taken before the handler reads on, so messages and requests name the line of the
            // keyword rather than that of its last value.
            m_keywordLine = m_reader.line();
            keyword.handle(*this);
            break;
        }
    }
    return m_failed ? 0 : 1;
}

void ConfigurationParse::show(const char* format, ...) {
    char text[WsprintfBufferBytes];
    va_list arguments;
    va_start(arguments, format);
    // Cuts the message to the buffer instead of running past it.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    showError(m_window, text, m_path, m_keywordLine);
}

// Reads into a local first, so an illegal value is reported and the old setting survives. Zero is
// illegal, and a NaN also fails the comparison. The format must take exactly one floating-point
// value.
void ConfigurationParse::readPositiveFloat(float& field, const char* illegalFormat) {
    float value = 0.0f;
    if (!m_reader.readFloat(value)) return;
    if (value > 0.0f)
        field = value;
    else
        show(illegalFormat, static_cast<double>(value));
}

// N is deduced from the setting's array, so a keyword takes as many numbers as its array has
// elements. They wait in a local array until the last one is read; a failure part way leaves the
// whole setting unchanged.
template <int N>
void ConfigurationParse::readFloats(float (&fields)[N]) {
    float values[N];
    for (float& value : values)
        if (!m_reader.readFloat(value)) return;
    for (int k = 0; k < N; ++k) fields[k] = values[k];
}

// Walls size each object request as 2 x walls + 2, so a count whose capacities would not
// fit an int fails the range test like a count below 1.
void ConfigurationParse::readWallsTotal() {
    int walls = 0;
    if (!m_reader.readInt(walls)) return;
    // The upper limit is 1073741822 for a 32-bit int; doubled plus 2 it gives 2147483646, which
    // still fits.
    if (walls >= 1 && walls <= MaxWallsTotal)
        s.objectWallsTotal = walls;
    else
        show("Illegal ObjectWallsTotal: %d\n", walls);
}

// Makes the one container that arriving files are registered in. A container that already exists
// is kept and the new count discarded, without failing the parse.
void ConfigurationParse::objectsTotal() {
    int count = 0;
    if (!m_reader.readInt(count)) return;
    if (viewer.scenery) {
        show("Duplicate \"ObjectsTotal\" not allowed, discarded.\n");
        return;
    }
    DynamicScenery* scenery = nullptr;
    // A count out of range leaves the pointer null and so takes the same path as a failed
    // allocation. Zero passes and gives a container with no room for entries. The container keeps
    // one model loaded at a time and, given no transform, makes its own.
    if (count >= 0 && count <= MaxObjectsTotal)
        scenery = new (std::nothrow) DynamicScenery(static_cast<unsigned>(count), loadSceneEntry, 1, 0, nullptr);
    // A non-null pointer is not enough: the constructor allocates its tables without throwing, and
    // isValid tells whether it got them.
    if (!scenery || !scenery->isValid()) {
        show("No array entry for objects.\n");
        delete scenery;
        m_failed = true;
        return;
    }
    // Published only once valid, so the arrival code never registers into a half-made container.
    viewer.scenery = scenery;
}

// Reads a name and a position, then turns the kind into the four capacities the entry's loader
// will use. If any value is missing the line is abandoned and nothing is requested.
void ConfigurationParse::objectLine(int kind) {
    const char* name = m_reader.readName();
    if (!name) return;
    char url[WordReader::MaxWordLength + 1];
    // Copied before the position is read, so the name does not depend on what the reader does with
    // its own text as it moves on.
    std::snprintf(url, sizeof url, "%s", name);
    Vector3D position;
    // The short-circuit keeps the reads in x, y, z order and stops at the first that fails.
    if (!m_reader.readFloat(position.x) || !m_reader.readFloat(position.y) || !m_reader.readFloat(position.z)) return;
    if (kind == PolygonModelEntry) {
        // The wall count in force at this line sizes the model: 10 walls give capacities 22, 11,
        // 22 and 10.
        const int walls = s.objectWallsTotal;
        request(url, kind, position, 2 * walls + 2, walls + 1, 2 * walls + 2, walls);
        return;
    }
    if (kind == BillboardEntry) {  // one image: D sizes the entry's image store
        request(url, kind, position, 0, 0, 0, 1);
        return;
    }
    int strokes = 0, vertices = 0, normals = 0;
    // The file gives strokes first, but they travel last, as capacity D; vertices and normals
    // become A and B.
    if (!m_reader.readInt(strokes) || !m_reader.readInt(vertices) || !m_reader.readInt(normals)) return;
    request(url, kind, position, vertices, normals, 0, strokes);
}

// Packs everything registration will need into a record and passes that record to the browser as
// the notification data, by which objectArrived finds it again. When no record can be had, the
// line is dropped and parsing goes on.
void ConfigurationParse::request(const char* url, int kind, const Vector3D& position, int capacityA, int capacityB,
                                 int capacityC, int capacityD) {
    ObjectRequest* record = newObjectRequest();
    if (!record) return;
    record->kind = kind;
    record->position = position;
    record->visibleRange = s.objectVisibleRangeRadius;
    record->capacityA = capacityA;
    record->capacityB = capacityB;
    record->capacityC = capacityC;
    record->capacityD = capacityD;
    // Copied by value, so later keywords, or another parse, cannot alter a request already under
    // way.
    record->placement = EntryPlacement{s.objectRadius, s.objectRotateBias, s.objectScaling, s.objectRotateX,
                                       s.objectRotateY};
    // The record needs its own copy of the name: the caller's buffer ends with objectLine, while a
    // failed fetch prints the name after that.
    std::snprintf(record->url, sizeof record->url, "%s", url);
    record->line = m_keywordLine;
    // Relative names are resolved by the browser against the page; the result is not
    // looked at: the file, if it comes, arrives through the notification.
    NPN_GetURLNotify(m_instance, record->url, nullptr, record);
}

}  // namespace

int parseConfiguration(const char* path, HWND window, NPP instance) {
    // Comes before the file is opened, so the settings are reset even when the open fails.
    resetSettingsForParse();
    // Binary, the same bytes on every system: CR is white space to the reader.
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        char text[WsprintfBufferBytes];
        wsprintfA(text, "Cannot open config tile (%s).\n", path);
        showError(window, text, path);
        return 0;
    }
    // The parser is a temporary, gone at the end of this statement and so before the file it reads
    // is closed.
    int result = ConfigurationParse(file, path, window, instance).run();
    std::fclose(file);
    return result;
}
