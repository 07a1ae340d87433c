// Shrinks a picture to fit a square of maxSide texels, keeping its aspect ratio, by
// averaging every source pixel into the one target texel that covers it.
#pragma once

#include "tools/Picture.h"

// The size a width x height picture gets: unchanged when both sides fit, else the longer
// side becomes maxSide and the shorter one is scaled to match (rounded, at least 1).
TextureSize fittedSize(int width, int height, int maxSide);

class BoxFilter : public RowSink {
public:
    explicit BoxFilter(int maxSide) : m_maxSide(maxSide) {}

    bool begin(int width, int height) override;
    void addRow(const unsigned char* rgb) override;

    // Moves the averaged texels out; false when not every source row has arrived.
    bool finish(RgbImage& out);

private:
    int m_maxSide;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_rowsSeen = 0;
    int m_targetRow = 0;
    TextureSize m_target{0, 0};
    // firstColumn[t] is the first source column that falls into target column t, so
    // target column t averages columns firstColumn[t] .. firstColumn[t + 1] - 1; rows alike.
    std::unique_ptr<int[]> m_firstColumn;
    std::unique_ptr<int[]> m_firstRow;
    // Per target texel and channel: the sum of the source samples seen so far.
    std::unique_ptr<unsigned long long[]> m_sums;
};
