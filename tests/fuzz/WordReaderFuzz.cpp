// Fuzz target: the two word readers, the model files' and the configuration's, each
// asked for words, numbers and comment rests in an order the input's last byte picks.
#include "FuzzInput.h"

#include <cstdio>

#include "models/ModelReader.h"
#include "viewer/WordReader.h"

namespace {

// Four two-bit choices from the last byte, repeated.
int choice(uint8_t pattern, unsigned step) { return (pattern >> (2 * (step % 4))) & 3; }

// Every read either takes something from the file or ends at its end, so the loops end;
// the bound only keeps a regression from hanging the fuzzer.
constexpr unsigned MaxSteps = 1u << 20;

void readModelWords(std::FILE* file, uint8_t pattern) {
    ModelReader reader(file);
    char word[WordBufferSize];
    int integer;
    float number;
    for (unsigned step = 0; step < MaxSteps; ++step) {
        switch (choice(pattern, step)) {
        case 0:
            if (!reader.readWord(word)) return;
            break;
        // A number that is not there leaves a word, or the end of the file.
        case 1:
            if (!reader.readInteger(integer) && !reader.readWord(word)) return;
            break;
        case 2:
            if (!reader.readFloat(number) && !reader.readWord(word)) return;
            break;
        default:
            reader.readItems([&](const char* item) { return item[0] != 'x'; });
            return;
        }
    }
}

void readConfigurationWords(std::FILE* file, uint8_t pattern) {
    WordReader reader(file);
    bool tooLong = false;
    float number;
    int integer;
    for (unsigned step = 0; step < MaxSteps; ++step) {
        switch (choice(pattern, step)) {
        case 0:
            if (!reader.next(tooLong)) return;
            if (tooLong) reader.skipCommentRest();
            break;
        case 1:
            if (!reader.readFloat(number) && !reader.next(tooLong)) return;
            break;
        case 2:
            if (!reader.readInt(integer) && !reader.readName()) return;
            break;
        default:
            if (!reader.next(tooLong)) return;
            reader.unread();
            reader.skipCommentRest();
            if (!reader.next(tooLong)) return;
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ChoiceAndFile input = splitChoice(data, size);
    if (input.empty()) return 0;
    const std::string path = writeInputFile(input.data, input.size, "words.txt");
    for (int which = 0; which < 2; ++which) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (which == 0)
            readModelWords(file, input.choice);
        else
            readConfigurationWords(file, input.choice);
        std::fclose(file);
    }
    return 0;
}
